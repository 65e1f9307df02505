// Checks the built content against the contract that the game and the server rely on. It needs
// only node (no npm packages, no image tools), so ctest can run it on any machine.
// Usage: node content/check.mjs [repository root]; exits 1 and lists every fault found.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { readFontCodePoints } from './lib/font.mjs';
import { DEFAULT_LANGUAGE, LANGUAGES, codePoints, isLanguage } from './lib/languages.mjs';
import * as R from './lib/rules.mjs';
import { loadSources, sourceDigest } from './lib/sources.mjs';
import { readZip } from './lib/zip.mjs';

// Some 1,200 pictures of about 10 KB, each once loose for the server and once in its archive.
export const SIZE_BUDGET = 32 * 1024 * 1024;

const PACK_KEYS = ['package_id', 'package_name', 'package_slug', 'package_other_name', 'package_description',
  'package_price', 'hint_coin', 'hint_advertise_coin', 'starter', 'package_image_name', 'language', 'questions'];
const QUESTION_KEYS = ['question_id', 'answer', 'question_image_name'];
const QOTD_KEYS = [...QUESTION_KEYS, 'reward_point'];
const TUTORIAL_KEYS = ['question_id', 'package_id', 'question_image', 'question_image_name', 'answer', 'level',
  'level_name', 'sequence', 'correct_answer', 'randomize_character', 'reveal_part', 'sequence_fit'];
const ART = ['tile.png', 'circle.png', 'coin.png', 'check.png', 'lock.png', 'hand.png', 'background.png'];

// Width and height from a JPEG's frame header; null when the bytes are not a whole JPEG.
export function jpegSize(buf) {
  if (buf.length < 4 || buf[0] !== 0xff || buf[1] !== 0xd8) return null;
  if (buf[buf.length - 2] !== 0xff || buf[buf.length - 1] !== 0xd9) return null;
  let p = 2;
  while (p + 9 < buf.length) {
    if (buf[p] !== 0xff) return null;
    const marker = buf[p + 1];
    if (marker === 0xff) { p++; continue; }
    const len = buf.readUInt16BE(p + 2);
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return { width: buf.readUInt16BE(p + 7), height: buf.readUInt16BE(p + 5) };
    }
    p += 2 + len;
  }
  return null;
}

// Decodes an 8-bit, non-interlaced PNG into RGBA; enough for the art this tool draws.
export function decodePng(buf) {
  const sig = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (buf.length < 8 || !buf.subarray(0, 8).equals(sig)) throw new Error('not a PNG');
  let p = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  while (p < buf.length) {
    const len = buf.readUInt32BE(p);
    const kind = buf.toString('ascii', p + 4, p + 8);
    const data = buf.subarray(p + 8, p + 8 + len);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      depth = data[8]; type = data[9]; interlace = data[12];
    } else if (kind === 'IDAT') idat.push(data);
    else if (kind === 'IEND') break;
    p += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, type ${type})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      const s = x * channels, d = (y * width + x) * 4;
      if (channels >= 3) { out[d] = line[s]; out[d + 1] = line[s + 1]; out[d + 2] = line[s + 2]; }
      else { out[d] = out[d + 1] = out[d + 2] = line[s]; }
      out[d + 3] = channels === 4 ? line[s + 3] : channels === 2 ? line[s + 1] : 255;
    }
    prev = line;
  }
  return { width, height, hasAlpha: channels === 4 || channels === 2, rgba: out };
}

function listFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  const out = [];
  const walk = d => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const f = path.join(d, e.name);
      if (e.isDirectory()) walk(f); else out.push(f);
    }
  };
  walk(dir);
  return out.sort();
}

const sameKeys = (obj, keys) => obj && typeof obj === 'object' && !Array.isArray(obj) &&
  JSON.stringify(Object.keys(obj)) === JSON.stringify(keys);

export function checkContent(root) {
  const faults = [];
  const fault = s => faults.push(s);
  const contentDir = path.join(root, 'content');
  const build = path.join(contentDir, 'build');
  const assets = path.join(root, 'assets');
  const rel = f => path.relative(root, f);
  const read = f => { try { return fs.readFileSync(f); } catch { fault(`${rel(f)} is missing`); return null; } };
  const readJson = f => {
    const b = read(f);
    if (!b) return null;
    try { return JSON.parse(b.toString('utf8')); } catch (e) { fault(`${rel(f)}: ${e.message}`); return null; }
  };
  const expectJpeg = (f, size) => {
    const b = read(f);
    if (!b) return null;
    const dim = jpegSize(b);
    if (!dim) fault(`${rel(f)} is not a whole JPEG`);
    else if (dim.width !== size || dim.height !== size) fault(`${rel(f)} is ${dim.width}x${dim.height}, want ${size}x${size}`);
    return b;
  };
  const expectOnly = (dir, wanted) => {
    for (const f of listFiles(dir)) if (!wanted.has(path.relative(dir, f))) fault(`${rel(f)} is not part of the content`);
  };

  // Sources, and whether the output was built from them.
  const src = loadSources(contentDir);
  src.faults.forEach(f => fault(`source: ${f}`));
  const manifest = readJson(path.join(build, 'manifest.json'));
  if (manifest) {
    if (manifest.sources_sha256 !== sourceDigest(contentDir)) {
      fault('the sources changed since the last build: run content/build.sh and commit its output');
    }
    for (const [file, sha] of Object.entries(manifest.files ?? {})) {
      const b = read(path.join(root, file));
      if (b && crypto.createHash('sha256').update(b).digest('hex') !== sha) fault(`${file} differs from what the build wrote`);
    }
  }

  const cat = readJson(path.join(build, 'catalogue.json'));
  const questionIds = new Map();
  const noteId = (id, where) => {
    if (typeof id !== 'string' || !R.ID_RE.test(id)) fault(`${where}: id ${JSON.stringify(id)} is not decimal digits`);
    else if (questionIds.has(id)) fault(`${where}: question id ${id} also used by ${questionIds.get(id)}`);
    else questionIds.set(id, where);
  };
  // Every text the game draws must have its glyphs in every shipped font, or it shows empty boxes.
  const fontDir = path.join(assets, 'fonts');
  const fonts = listFiles(fontDir).filter(f => f.endsWith('.ttf')).map(f => {
    try { return { name: rel(f), points: readFontCodePoints(f) }; } catch (e) { fault(`${rel(f)}: ${e.message}`); return null; }
  }).filter(Boolean);
  if (fonts.length === 0) fault(`no font under ${rel(fontDir)}`);
  const glyphsOf = (text, where) => {
    if (typeof text !== 'string') return;
    for (const font of fonts) {
      const lacking = [...new Set(codePoints(text).filter(c => c !== ' ' && !font.points.has(c.codePointAt(0))))];
      if (lacking.length) fault(`${where}: ${font.name} has no glyph for ${lacking.join('')}`);
    }
  };
  const checkQuestion = (q, keys, where, names, language = DEFAULT_LANGUAGE, answers = new Set()) => {
    if (!sameKeys(q, keys)) { fault(`${where}: keys must be ${keys.join(', ')}`); return false; }
    noteId(q.question_id, where);
    R.answerFaults(q.answer, language).forEach(f => fault(`${where}: ${f}`));
    glyphsOf(q.answer, where);
    if (answers.has(q.answer)) fault(`${where}: answer ${q.answer} used twice`);
    answers.add(q.answer);
    if (R.letters(String(q.answer)).length > R.MAX_POOL) fault(`${where}: answer does not fit the pool`);
    if (!R.IMAGE_NAME_RE.test(q.question_image_name ?? '')) fault(`${where}: bad picture name ${q.question_image_name}`);
    else if (names.has(q.question_image_name)) fault(`${where}: picture name ${q.question_image_name} used twice`);
    names.add(q.question_image_name);
    return true;
  };

  let pictureCount = 0;
  const packs = [];
  if (cat) {
    if (!sameKeys(cat, ['packs', 'quiz_of_the_day', 'tutorial'])) fault('catalogue.json: keys must be packs, quiz_of_the_day, tutorial');
    const packIds = new Set(), slugs = new Set();
    for (const p of Array.isArray(cat.packs) ? cat.packs : []) {
      const where = `catalogue pack ${p?.package_slug}`;
      if (!sameKeys(p, PACK_KEYS)) { fault(`${where}: keys must be ${PACK_KEYS.join(', ')}`); continue; }
      if (!R.ID_RE.test(p.package_id) || packIds.has(p.package_id)) fault(`${where}: package_id missing, not digits or used twice`);
      packIds.add(p.package_id);
      if (!R.SLUG_RE.test(p.package_slug) || slugs.has(p.package_slug)) fault(`${where}: slug bad or used twice`);
      slugs.add(p.package_slug);
      if (typeof p.package_name !== 'string' || !p.package_name) fault(`${where}: no package_name`);
      if (typeof p.package_description !== 'string' || !p.package_description) fault(`${where}: no package_description`);
      if (!isLanguage(p.language)) fault(`${where}: language ${JSON.stringify(p.language)} is none of ${LANGUAGES.join(', ')}`);
      R.otherNameFaults(p.package_other_name, p.language).forEach(f => fault(`${where}: ${f}`));
      for (const k of ['package_name', 'package_other_name', 'package_description']) glyphsOf(p[k], `${where} ${k}`);
      for (const k of ['package_price', 'hint_coin', 'hint_advertise_coin']) {
        if (!Number.isInteger(p[k]) || p[k] < 0) fault(`${where}: ${k} must be a whole number >= 0`);
      }
      if (typeof p.starter !== 'boolean') fault(`${where}: starter must be a bool`);
      if (p.starter && p.package_price !== 0) fault(`${where}: a starter pack must cost 0`);
      if (p.package_image_name !== `${p.package_slug}.jpg`) fault(`${where}: package_image_name must be ${p.package_slug}.jpg`);
      const qs = Array.isArray(p.questions) ? p.questions : [];
      if (qs.length < R.MIN_PACK_QUESTIONS || qs.length > R.MAX_PACK_QUESTIONS) fault(`${where}: ${qs.length} questions`);
      const names = new Set(), answers = new Set();
      const good = qs.filter((q, i) => checkQuestion(q, QUESTION_KEYS, `${where} question ${i}`, names, p.language, answers));
      packs.push({ ...p, questions: good });
    }
    if (packs.filter(p => p.starter).length !== R.STARTER_COUNT) fault(`catalogue.json: want ${R.STARTER_COUNT} starter packs`);

    // Pictures of each pack, its archive (pictures at the top level) and its pack pictures.
    for (const p of packs) {
      const dir = path.join(build, 'images', p.package_slug);
      const pictures = new Map();
      for (const q of p.questions) {
        const b = expectJpeg(path.join(dir, q.question_image_name), R.QUESTION_SIZE);
        if (b) pictures.set(q.question_image_name, b);
        pictureCount++;
      }
      expectOnly(dir, new Set(pictures.keys()));
      const checkArchive = (file, prefix) => {
        const b = read(file);
        if (!b) return;
        let entries;
        try { entries = readZip(b); } catch (e) { fault(`${rel(file)}: ${e.message}`); return; }
        const seen = new Set();
        for (const e of entries) {
          if (!e.name.startsWith(prefix) || e.name.slice(prefix.length).includes('/') || e.name.includes('\\')) {
            fault(`${rel(file)}: entry ${e.name} is not ${prefix ? `directly under ${prefix}` : 'at the top level'}`);
            continue;
          }
          const name = e.name.slice(prefix.length);
          if (seen.has(name)) fault(`${rel(file)}: entry ${e.name} twice`);
          seen.add(name);
          if (!pictures.has(name)) fault(`${rel(file)}: entry ${e.name} is no question picture of the pack`);
          else if (!pictures.get(name).equals(e.data)) fault(`${rel(file)}: entry ${e.name} differs from images/${p.package_slug}/${name}`);
        }
        for (const name of pictures.keys()) if (!seen.has(name)) fault(`${rel(file)}: lacks ${prefix}${name}`);
      };
      checkArchive(path.join(build, 'packs', `${p.package_slug}.zip`), '');
      if (p.starter) checkArchive(path.join(assets, 'starter', `${p.package_slug}.zip`), `${p.package_slug}/`);
      expectJpeg(path.join(build, 'package_images', `${p.package_slug}.jpg`), R.QUESTION_SIZE);
      expectJpeg(path.join(build, 'thumbnails', `${p.package_slug}.jpg`), R.THUMBNAIL_SIZE);
    }
    const bySlug = (suffix) => new Set(packs.map(p => p.package_slug + suffix));
    expectOnly(path.join(build, 'packs'), bySlug('.zip'));
    expectOnly(path.join(build, 'package_images'), bySlug('.jpg'));
    expectOnly(path.join(build, 'thumbnails'), bySlug('.jpg'));
    expectOnly(path.join(build, 'images'), new Set(packs.flatMap(p => p.questions.map(q => `${p.package_slug}/${q.question_image_name}`))));

    // Quiz of the day.
    const qotd = Array.isArray(cat.quiz_of_the_day) ? cat.quiz_of_the_day : [];
    if (qotd.length < R.MIN_QOTD) fault(`catalogue.json: ${qotd.length} quiz-of-the-day questions, want ${R.MIN_QOTD} or more`);
    const qotdNames = new Set();
    qotd.forEach((q, i) => {
      if (!checkQuestion(q, QOTD_KEYS, `quiz of the day ${i}`, qotdNames)) return;
      if (!Number.isInteger(q.reward_point) || q.reward_point < 1) fault(`quiz of the day ${i}: reward_point must be >= 1`);
      expectJpeg(path.join(build, 'qotd', q.question_image_name), R.QUESTION_SIZE);
    });
    expectOnly(path.join(build, 'qotd'), qotdNames);

    // Starter list of the game's assets.
    const starterDir = path.join(assets, 'starter');
    const starter = readJson(path.join(starterDir, 'starter.json'));
    const wantStarter = packs.filter(p => p.starter)
      .map(p => ({ package_id: p.package_id, package_slug: p.package_slug, package_name: p.package_name }));
    if (starter && JSON.stringify(starter) !== JSON.stringify({ packs: wantStarter })) {
      fault('assets/starter/starter.json does not list the catalogue\'s starter packs (id, slug, name)');
    }
    expectOnly(starterDir, new Set(['starter.json', ...wantStarter.map(p => `${p.package_slug}.zip`)]));

    // Tutorial: the catalogue's entries and the game's question file.
    const tutDir = path.join(assets, 'tutorial');
    const catTut = Array.isArray(cat.tutorial) ? cat.tutorial : [];
    const tutNames = new Set();
    if (catTut.length !== 3) fault(`catalogue.json: ${catTut.length} tutorial questions, want 3`);
    catTut.forEach((q, i) => checkQuestion(q, QUESTION_KEYS, `catalogue tutorial ${i}`, tutNames));
    const tut = readJson(path.join(tutDir, 'tutorial.json'));
    const tq = Array.isArray(tut?.questions) ? tut.questions : [];
    if (tut && (!sameKeys(tut, ['questions']) || tq.length !== 3)) fault('tutorial.json: want {"questions": [three questions]}');
    tq.forEach((q, i) => {
      const where = `tutorial.json question ${i}`;
      if (!sameKeys(q, TUTORIAL_KEYS)) { fault(`${where}: keys must be ${TUTORIAL_KEYS.join(', ')}`); return; }
      const c = catTut[i];
      if (c && (c.question_id !== q.question_id || c.answer !== q.answer || c.question_image_name !== q.question_image_name)) {
        fault(`${where}: differs from the catalogue's tutorial entry ${i}`);
      }
      R.answerFaults(q.answer).forEach(f => fault(`${where}: ${f}`));
      const word = R.letters(String(q.answer));
      const strings = a => Array.isArray(a) && a.every(x => typeof x === 'string');
      for (const k of ['sequence', 'correct_answer', 'randomize_character', 'sequence_fit']) {
        if (!strings(q[k])) fault(`${where}: ${k} must be a list of texts`);
      }
      if (q.package_id !== '' || q.level !== '' || q.level_name !== '') fault(`${where}: package_id, level, level_name must be ""`);
      if (q.question_image !== q.question_image_name || !R.IMAGE_NAME_RE.test(q.question_image)) fault(`${where}: bad picture name`);
      if (JSON.stringify(q.sequence) !== JSON.stringify(word.map(() => ''))) fault(`${where}: sequence must hold one "" per letter`);
      if (JSON.stringify(q.sequence_fit) !== JSON.stringify(word.map((_, k) => String(k)))) fault(`${where}: sequence_fit must be "0", "1", ... per letter`);
      if (JSON.stringify(q.correct_answer) !== JSON.stringify(word)) fault(`${where}: correct_answer must be the answer's letters`);
      if (JSON.stringify(q.reveal_part) !== '[0,0,0,0]') fault(`${where}: reveal_part must be [0,0,0,0]`);
      const pool = strings(q.randomize_character) ? q.randomize_character : [];
      const rest = pool.slice();
      const holdsAll = word.every(ch => { const k = rest.indexOf(ch); if (k < 0) return false; rest.splice(k, 1); return true; });
      if (!holdsAll) fault(`${where}: pool lacks some of the answer's letters`);
      if (pool.some(t => !/^[A-Z]$/.test(t))) fault(`${where}: pool tiles must be single letters`);
      if (pool.length > R.MAX_POOL) fault(`${where}: pool over ${R.MAX_POOL} tiles`);
      if (i === 0) {
        if (word.length !== String(q.answer).length) fault(`${where}: must be a single word`);
        if (JSON.stringify(pool) !== JSON.stringify(word)) fault(`${where}: pool must be exactly the answer's letters in order`);
      }
      if (i === 2 && pool.length > R.MAX_TUTORIAL_FREE_POOL) fault(`${where}: pool over ${R.MAX_TUTORIAL_FREE_POOL} tiles`);
      expectJpeg(path.join(tutDir, q.question_image), R.QUESTION_SIZE);
    });
    expectOnly(tutDir, new Set(['tutorial.json', ...tq.map(q => q?.question_image)]));
  }

  // UI art: the tinted pieces must keep real transparency around a white shape.
  const artDir = path.join(assets, 'art');
  for (const name of ART) {
    const b = read(path.join(artDir, name));
    if (!b) continue;
    let img;
    try { img = decodePng(b); } catch (e) { fault(`assets/art/${name}: ${e.message}`); continue; }
    const px = (x, y) => img.rgba.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4);
    if (name === 'background.png') {
      if (img.width > 1536 || img.height > 2048 || img.height <= img.width) fault(`assets/art/${name}: want portrait, at most 1536x2048`);
      continue;
    }
    if (!img.hasAlpha || px(0, 0)[3] !== 0) fault(`assets/art/${name}: corner must be transparent`);
    const mid = px(img.width >> 1, img.height >> 1);
    if (mid[3] !== 255) fault(`assets/art/${name}: centre must be opaque`);
    if ((name === 'tile.png' || name === 'circle.png') && (mid[0] !== 255 || mid[1] !== 255 || mid[2] !== 255)) {
      fault(`assets/art/${name}: must be white`);
    }
  }
  expectOnly(artDir, new Set(ART));

  const total = [build, path.join(assets, 'starter'), path.join(assets, 'tutorial'), artDir]
    .flatMap(listFiles).reduce((n, f) => n + fs.statSync(f).size, 0);
  if (total > SIZE_BUDGET) fault(`built content is ${(total / 1048576).toFixed(1)} MB, over the ${SIZE_BUDGET / 1048576} MB budget`);

  const perLanguage = LANGUAGES.map(l => {
    const mine = packs.filter(p => p.language === l);
    const free = mine.filter(p => p.package_price === 0).length;
    return `${l} ${mine.length} packs (${free} free) ${mine.reduce((n, p) => n + p.questions.length, 0)} questions`;
  }).join('; ');
  const summary = `content: ${packs.length} packs, ${pictureCount} pack pictures (${perLanguage}), ` +
    `${cat?.quiz_of_the_day?.length ?? 0} quiz-of-the-day, ${cat?.tutorial?.length ?? 0} tutorial, ` +
    `${ART.length} art; ${(total / 1048576).toFixed(2)} MB`;
  return { faults, summary };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] || path.join(path.dirname(fileURLToPath(import.meta.url)), '..'));
  const { faults, summary } = checkContent(root);
  console.log(summary);
  for (const f of faults) console.error(`FAULT: ${f}`);
  console.log(faults.length ? `content check: ${faults.length} fault(s)` : 'content check: no faults');
  process.exit(faults.length ? 1 : 0);
}
