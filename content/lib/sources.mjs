// Reads the pack, tutorial and quiz-of-the-day sources and finds every fault in them before
// anything is drawn, so that one run reports all mistakes at once.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import * as R from './rules.mjs';

export function sourceFiles(contentDir) {
  const packDir = path.join(contentDir, 'packs');
  const packs = fs.readdirSync(packDir).filter(f => f.endsWith('.json')).sort()
    .map(f => path.join(packDir, f));
  return { packs, tutorial: path.join(contentDir, 'tutorial.json'), qotd: path.join(contentDir, 'qotd.json') };
}

// Digest of everything the built content is made from; the check compares it with the one the
// build recorded, which catches a source edited without a rebuild.
export function sourceDigest(contentDir) {
  const files = sourceFiles(contentDir);
  const hash = crypto.createHash('sha256');
  for (const f of [...files.packs, files.tutorial, files.qotd]) {
    hash.update(path.relative(contentDir, f) + '\0');
    hash.update(fs.readFileSync(f));
    hash.update('\0');
  }
  return hash.digest('hex');
}

function readJson(file, faults) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    faults.push(`${file}: ${e.message}`);
    return null;
  }
}

const isHex = s => typeof s === 'string' && /^[0-9a-f]+(-[0-9a-f]+)*$/.test(s);

// svgExists(code) tells whether a Twemoji code is available; null skips that test (the check
// runs without node_modules).
export function loadSources(contentDir, svgExists = null) {
  const faults = [];
  const files = sourceFiles(contentDir);
  const questionIds = new Map();
  const noteId = (id, where) => {
    if (typeof id !== 'string' || !R.ID_RE.test(id)) faults.push(`${where}: id ${JSON.stringify(id)} is not decimal digits`);
    else if (questionIds.has(id)) faults.push(`${where}: question id ${id} also used by ${questionIds.get(id)}`);
    else questionIds.set(id, where);
  };
  const noteGlyph = (code, where) => {
    if (!isHex(code)) faults.push(`${where}: twemoji code ${JSON.stringify(code)} is not hex code points`);
    else if (svgExists && !svgExists(code)) faults.push(`${where}: no twemoji picture for ${code}`);
  };

  const packs = [];
  const packIds = new Set();
  for (const file of files.packs) {
    const p = readJson(file, faults);
    if (!p) continue;
    const where = path.basename(file);
    const slug = path.basename(file, '.json');
    if (p.package_slug !== slug) faults.push(`${where}: package_slug must equal the file name (${slug})`);
    if (!R.SLUG_RE.test(slug)) faults.push(`${where}: slug ${slug} does not match ${R.SLUG_RE}`);
    if (typeof p.package_id !== 'string' || !R.ID_RE.test(p.package_id)) faults.push(`${where}: bad package_id`);
    else if (packIds.has(p.package_id)) faults.push(`${where}: package_id ${p.package_id} used twice`);
    else packIds.add(p.package_id);
    for (const key of ['package_name', 'package_description']) {
      if (typeof p[key] !== 'string' || !p[key].trim()) faults.push(`${where}: ${key} missing`);
    }
    faults.push(...R.otherNameFaults(p.package_other_name).map(f => `${where}: ${f}`));
    if (!Number.isInteger(p.package_price) || p.package_price < 0) faults.push(`${where}: package_price must be a whole number >= 0`);
    if (!Number.isInteger(p.hint_price) || p.hint_price < 1) faults.push(`${where}: hint_price must be a whole number >= 1`);
    if (typeof p.starter !== 'boolean') faults.push(`${where}: starter must be true or false`);
    if (p.starter && p.package_price !== 0) faults.push(`${where}: a starter pack must be free`);
    if (!/^#[0-9a-f]{6}$/.test(p.colour ?? '')) faults.push(`${where}: colour must be #rrggbb`);
    if (!Array.isArray(p.cover) || p.cover.length !== 4) faults.push(`${where}: cover must list four twemoji codes`);
    else p.cover.forEach(c => noteGlyph(c, `${where} cover`));
    const qs = Array.isArray(p.questions) ? p.questions : [];
    if (qs.length < R.MIN_PACK_QUESTIONS || qs.length > R.MAX_PACK_QUESTIONS) {
      faults.push(`${where}: ${qs.length} questions, want ${R.MIN_PACK_QUESTIONS} to ${R.MAX_PACK_QUESTIONS}`);
    }
    const names = new Set();
    for (const q of qs) {
      const qw = `${where} ${q.answer}`;
      noteId(q.id, qw);
      faults.push(...R.answerFaults(q.answer).map(f => `${where}: ${f}`));
      noteGlyph(q.twemoji, qw);
      const name = typeof q.answer === 'string' ? R.imageNameFor(q.answer) : '';
      if (names.has(name)) faults.push(`${qw}: picture name ${name} used twice in the pack`);
      names.add(name);
    }
    packs.push({ ...p, questions: qs.map(q => ({ ...q, image: R.imageNameFor(String(q.answer)) })) });
  }
  packs.sort((a, b) => Number(a.package_id) - Number(b.package_id));
  const starters = packs.filter(p => p.starter);
  if (starters.length !== R.STARTER_COUNT) faults.push(`${starters.length} starter packs, want ${R.STARTER_COUNT}`);

  const qotdSrc = readJson(files.qotd, faults);
  const qotd = [];
  if (qotdSrc) {
    const list = Array.isArray(qotdSrc.questions) ? qotdSrc.questions : [];
    if (list.length < R.MIN_QOTD) faults.push(`qotd.json: ${list.length} questions, want at least ${R.MIN_QOTD}`);
    const names = new Set();
    for (const q of list) {
      const qw = `qotd.json ${q.answer}`;
      noteId(q.id, qw);
      faults.push(...R.answerFaults(q.answer).map(f => `qotd.json: ${f}`));
      noteGlyph(q.twemoji, qw);
      if (!Number.isInteger(q.reward_point) || q.reward_point < 1) faults.push(`${qw}: reward_point must be a whole number >= 1`);
      const name = R.imageNameFor(String(q.answer));
      if (names.has(name)) faults.push(`${qw}: picture name ${name} used twice`);
      names.add(name);
      qotd.push({ ...q, image: name });
    }
  }

  const tutSrc = readJson(files.tutorial, faults);
  const tutorial = [];
  if (tutSrc) {
    const list = Array.isArray(tutSrc.questions) ? tutSrc.questions : [];
    if (list.length !== 3) faults.push(`tutorial.json: ${list.length} questions, want exactly 3`);
    list.forEach((q, i) => {
      const qw = `tutorial.json question ${i}`;
      noteId(q.id, qw);
      faults.push(...R.answerFaults(q.answer).map(f => `${qw}: ${f}`));
      noteGlyph(q.twemoji, qw);
      if (q.image !== `tutorial_${i}.jpg`) faults.push(`${qw}: image must be tutorial_${i}.jpg`);
      if (!Number.isInteger(q.fillers) || q.fillers < 0) faults.push(`${qw}: fillers must be a whole number >= 0`);
      const n = typeof q.answer === 'string' ? R.letters(q.answer).length : 0;
      if (i === 0 && (q.fillers !== 0 || String(q.answer).includes(' '))) {
        faults.push(`${qw}: the first question must be one word with no fillers (its tiles open in answer order)`);
      }
      if (i === 2 && n + q.fillers > R.MAX_TUTORIAL_FREE_POOL) faults.push(`${qw}: pool over ${R.MAX_TUTORIAL_FREE_POOL} tiles`);
      if (n + q.fillers > R.MAX_POOL) faults.push(`${qw}: pool over ${R.MAX_POOL} tiles`);
      tutorial.push({ ...q });
    });
  }

  return { faults, packs, qotd, tutorial };
}
