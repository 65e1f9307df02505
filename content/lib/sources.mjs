// Reads the pack, tutorial and quiz-of-the-day sources and finds every fault in them before
// anything is drawn, so that one run reports all mistakes at once.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { isLanguage, languageOf } from './languages.mjs';
import * as R from './rules.mjs';
import { themeFiles } from './themes.mjs';

export function sourceFiles(contentDir) {
  const packDir = path.join(contentDir, 'packs');
  const packs = fs.readdirSync(packDir).filter(f => f.endsWith('.json')).sort()
    .map(f => path.join(packDir, f));
  return { packs, tutorial: path.join(contentDir, 'tutorial.json'), qotd: path.join(contentDir, 'qotd.json') };
}

// An operator's own pictures: files named from a pack source, relative to the folder of pack
// sources (content/packs/), or absolute.
export const PICTURE_KINDS = { '.png': 'PNG', '.jpg': 'JPEG', '.jpeg': 'JPEG', '.svg': 'SVG' };

export function picturePath(contentDir, file) {
  return path.resolve(contentDir, 'packs', file);
}

// A cover entry names a picture file when it has a file ending; otherwise it is a Twemoji code.
export const isPictureFile = s => typeof s === 'string' && /\.[A-Za-z]+$/.test(s);

// The own picture files a pack source names, in the order it names them.
function pictureFilesOf(pack) {
  if (!pack || typeof pack !== 'object') return [];
  const questions = Array.isArray(pack.questions) ? pack.questions : [];
  const covers = Array.isArray(pack.cover) ? pack.cover : [];
  return [...questions.map(q => q?.picture), ...covers.filter(isPictureFile)]
    .filter(f => typeof f === 'string');
}

// Digest of everything the built content is made from, own pictures included; the check compares
// it with the one the build recorded, which catches a source edited without a rebuild.
export function sourceDigest(contentDir) {
  const files = sourceFiles(contentDir);
  const hash = crypto.createHash('sha256');
  const pictures = [];
  for (const f of [...files.packs, files.tutorial, files.qotd, ...themeFiles(contentDir)]) {
    hash.update(path.relative(contentDir, f) + '\0');
    const bytes = fs.readFileSync(f);
    hash.update(bytes);
    hash.update('\0');
    if (files.packs.includes(f)) {
      try { pictures.push(...pictureFilesOf(JSON.parse(bytes.toString('utf8')))); } catch { /* a fault of its own */ }
    }
  }
  for (const file of pictures) {
    const full = picturePath(contentDir, file);
    hash.update(path.relative(contentDir, full) + '\0');
    if (fs.existsSync(full)) hash.update(fs.readFileSync(full));
    hash.update('\0');
  }
  return hash.digest('hex');
}

// Why an own picture file cannot be used, or null.
export function pictureFault(contentDir, file) {
  if (typeof file !== 'string' || !file) return 'picture must name a PNG, JPEG or SVG file';
  const kind = PICTURE_KINDS[path.extname(file).toLowerCase()];
  if (!kind) return `picture ${file} is not a .png, .jpg, .jpeg or .svg file`;
  const full = picturePath(contentDir, file);
  let bytes;
  try {
    if (!fs.statSync(full).isFile()) return `picture ${file} is not a file`;
    bytes = fs.readFileSync(full);
  } catch {
    return `picture ${file} does not exist (paths are relative to content/packs/)`;
  }
  const png = bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  const jpeg = bytes.length > 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
  const svg = /<svg[\s>]/.test(bytes.subarray(0, 4096).toString('utf8'));
  if ((kind === 'PNG' && !png) || (kind === 'JPEG' && !jpeg) || (kind === 'SVG' && !svg)) {
    return `picture ${file} does not hold ${kind === 'SVG' ? 'an' : 'a'} ${kind} picture`;
  }
  return null;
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
  // A cover entry: a Twemoji code or an own picture file.
  const notePicture = (entry, where) => {
    if (!isPictureFile(entry)) return noteGlyph(entry, where);
    const why = pictureFault(contentDir, entry);
    if (why) faults.push(`${where}: ${why}`);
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
    const language = languageOf(p);
    if (!isLanguage(language)) faults.push(`${where}: language ${JSON.stringify(language)} is none of the packs' languages`);
    faults.push(...R.otherNameFaults(p.package_other_name, language).map(f => `${where}: ${f}`));
    if (!Number.isInteger(p.package_price) || p.package_price < 0) faults.push(`${where}: package_price must be a whole number >= 0`);
    if (!Number.isInteger(p.hint_price) || p.hint_price < 1) faults.push(`${where}: hint_price must be a whole number >= 1`);
    if (typeof p.starter !== 'boolean') faults.push(`${where}: starter must be true or false`);
    if (p.starter && p.package_price !== 0) faults.push(`${where}: a starter pack must be free`);
    if (!/^#[0-9a-f]{6}$/.test(p.colour ?? '')) faults.push(`${where}: colour must be #rrggbb`);
    if (!Array.isArray(p.cover) || p.cover.length !== 4) faults.push(`${where}: cover must list four twemoji codes or picture files`);
    else p.cover.forEach(c => notePicture(c, `${where} cover`));
    const qs = Array.isArray(p.questions) ? p.questions : [];
    if (qs.length < R.MIN_PACK_QUESTIONS || qs.length > R.MAX_PACK_QUESTIONS) {
      faults.push(`${where}: ${qs.length} questions, want ${R.MIN_PACK_QUESTIONS} to ${R.MAX_PACK_QUESTIONS}`);
    }
    const names = new Set(), answers = new Set();
    for (const q of qs) {
      const qw = `${where} ${q.answer}`;
      noteId(q.id, qw);
      faults.push(...R.answerFaults(q.answer, language).map(f => `${where}: ${f}`));
      if (answers.has(q.answer)) faults.push(`${qw}: answer used twice in the pack`);
      answers.add(q.answer);
      if ((q.twemoji === undefined) === (q.picture === undefined)) {
        faults.push(`${qw}: give either twemoji (a Twemoji code) or picture (a PNG, JPEG or SVG file), not ${q.picture === undefined ? 'neither' : 'both'}`);
      } else if (q.picture !== undefined) {
        const why = pictureFault(contentDir, q.picture);
        if (why) faults.push(`${qw}: ${why}`);
      } else {
        noteGlyph(q.twemoji, qw);
      }
      const name = typeof q.answer === 'string' ? R.imageNameFor(q.answer) : '';
      if (names.has(name)) faults.push(`${qw}: picture name ${name} used twice in the pack`);
      names.add(name);
    }
    packs.push({
      ...p,
      language,
      cover: Array.isArray(p.cover) ? p.cover.map(c => isPictureFile(c) ? { file: picturePath(contentDir, c) } : c) : p.cover,
      questions: qs.map(q => ({
        ...q,
        image: R.imageNameFor(String(q.answer)),
        ...(typeof q.picture === 'string' ? { pictureFile: picturePath(contentDir, q.picture) } : {}),
      })),
    });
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
