// The content tool: from the sources under content/ it builds the server's content directory
// (content/build) and the game's read-only assets (starter archives, tutorial, UI art).
// Usage: node content/build.mjs   (or content/build.sh)
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildArt } from './art.mjs';
import { formatJson } from './lib/jsonfmt.mjs';
import * as Img from './lib/render.mjs';
import * as R from './lib/rules.mjs';
import { loadSources, sourceDigest } from './lib/sources.mjs';
import { cldrNames, themePacks, writeThemePacks } from './lib/themes.mjs';
import { tutorialQuestionData } from './lib/tutorial.mjs';
import { writeZip } from './lib/zip.mjs';
import { checkContent } from './check.mjs';

const CONTENT = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(CONTENT, '..');
const NODE_MODULES = path.join(CONTENT, 'node_modules');
const SVG_DIR = path.join(NODE_MODULES, '@twemoji', 'svg');
const CLDR_PROBE = path.join(NODE_MODULES, 'cldr-annotations-full', 'annotations', 'en', 'annotations.json');
const BUILD = path.join(CONTENT, 'build');
const ASSETS = path.join(ROOT, 'assets');
const OUT_DIRS = [BUILD, path.join(ASSETS, 'starter'), path.join(ASSETS, 'tutorial'), path.join(ASSETS, 'art')];

// Soft field colours for question pictures; each picture takes the one farthest from its glyph.
const FIELDS = ['#ffc9a8', '#fff0a0', '#bff0d4', '#bfe3ff', '#dcccff', '#ffc6dc', '#b8f0ee', '#dff5b0'];
const FIELD_CONTRAST = 0.7;
const GLYPH_SIZE = 336;
const COVER_GLYPH_SIZE = 200;
const WORKERS = Math.max(2, os.cpus().length);

function fail(lines) {
  for (const l of lines) console.error(`  ${l}`);
  process.exit(1);
}

function ensurePackages() {
  if (fs.existsSync(path.join(SVG_DIR, '1f600.svg')) && fs.existsSync(CLDR_PROBE)) return;
  console.log('installing @twemoji/svg and the CLDR annotations (npm ci)');
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: CONTENT, stdio: 'inherit' });
}

async function pool(tasks, limit) {
  let next = 0;
  const workers = Array.from({ length: Math.min(limit, tasks.length) }, async () => {
    while (next < tasks.length) await tasks[next++]();
  });
  await Promise.all(workers);
}

async function main() {
  ensurePackages();
  const missing = await Img.toolsPresent();
  if (missing.length) fail(['missing tools:', ...missing]);

  // The packs of the themes are sources like the others once written; they are written first.
  const names = new Map();
  const themed = themePacks(CONTENT, language => {
    if (!names.has(language)) names.set(language, cldrNames(NODE_MODULES, language));
    return names.get(language);
  });
  if (themed.faults.length) fail(['the themes have faults:', ...themed.faults]);
  writeThemePacks(CONTENT, themed.packs);

  const svgFor = code => Img.twemojiFile(SVG_DIR, code);
  const { faults, packs, qotd, tutorial } = loadSources(CONTENT, code => svgFor(code) !== null);
  if (faults.length) fail(['the sources have faults:', ...faults]);

  for (const d of OUT_DIRS) await fs.promises.rm(d, { recursive: true, force: true });
  for (const d of OUT_DIRS) await Img.ensureDir(d);
  for (const d of ['packs', 'images', 'package_images', 'thumbnails', 'qotd']) await Img.ensureDir(path.join(BUILD, d));

  const tmp = await fs.promises.mkdtemp(path.join(os.tmpdir(), 'marlowen-content-'));
  try {
    // Each glyph is drawn once per size, then shared by the pictures that use it.
    // A glyph is a Twemoji code or, for a pack picture's cell, an operator's own picture file.
    const glyphs = new Map();
    const keyOf = c => (typeof c === 'string' ? c : c.file);
    const need = (c, size) => {
      const key = `${keyOf(c)}@${size}`;
      if (!glyphs.has(key)) glyphs.set(key, { code: c, size, png: path.join(tmp, `glyph-${glyphs.size}.png`) });
    };
    const glyph = (c, size) => glyphs.get(`${keyOf(c)}@${size}`);
    const own = p => p.questions.filter(q => q.pictureFile)
      .map(q => [q.pictureFile, path.join(BUILD, 'images', p.package_slug, q.image)]);
    const sequences = [
      ...packs.map(p => p.questions.filter(q => !q.pictureFile)
        .map(q => [q.twemoji, path.join(BUILD, 'images', p.package_slug, q.image)])),
      qotd.map(q => [q.twemoji, path.join(BUILD, 'qotd', q.image)]),
      tutorial.map(q => [q.twemoji, path.join(ASSETS, 'tutorial', q.image)]),
    ];
    sequences.flat().forEach(([code]) => need(code, GLYPH_SIZE));
    packs.forEach(p => p.cover.forEach(c => need(c, COVER_GLYPH_SIZE)));
    for (const p of packs) await Img.ensureDir(path.join(BUILD, 'images', p.package_slug));
    await pool([...glyphs.values()].map(g => async () => {
      if (typeof g.code === 'string') await Img.svgToPng(svgFor(g.code), g.size, g.png);
      else await Img.ownGlyph(g.code.file, g.size, g.png, tmp);
      g.mean = await Img.meanColour(g.png);
    }), WORKERS);

    // Each picture takes a field well away from its glyph's colour. Among the fields that are
    // far enough it takes turns, and never repeats the previous picture's, so that a pack shows
    // all the colours rather than the one that happens to be farthest from most glyphs.
    const jobs = [];
    for (const list of sequences) {
      let previous = null;
      list.forEach(([code, outFile], i) => {
        const g = glyph(code, GLYPH_SIZE);
        const ranked = FIELDS.map(hex => ({ hex, d: Img.colourDistance(g.mean, Img.hexToRgb(hex)) }))
          .sort((a, b) => b.d - a.d);
        const far = ranked.filter(r => r.d >= FIELD_CONTRAST * ranked[0].d && r.hex !== previous);
        const field = far.length ? far[i % far.length].hex : ranked[0].hex;
        previous = field;
        jobs.push(() => Img.questionPicture(g.png, field, R.QUESTION_SIZE, outFile));
      });
    }
    for (const [file, outFile] of packs.flatMap(own)) {
      jobs.push(() => Img.ownPicture(file, R.QUESTION_SIZE, outFile, tmp));
    }
    for (const p of packs) {
      jobs.push(async () => {
        const big = path.join(BUILD, 'package_images', `${p.package_slug}.jpg`);
        await Img.coverPicture(p.cover.map(c => glyph(c, COVER_GLYPH_SIZE).png), p.colour, R.QUESTION_SIZE, big);
        await Img.resizeJpeg(big, R.THUMBNAIL_SIZE, path.join(BUILD, 'thumbnails', `${p.package_slug}.jpg`));
      });
    }
    await pool(jobs, WORKERS);
  } finally {
    await fs.promises.rm(tmp, { recursive: true, force: true });
  }

  const catalogue = { packs: [], quiz_of_the_day: [], tutorial: [] };
  const starterList = { packs: [] };
  for (const p of packs) {
    const pictures = p.questions.map(q => ({
      name: q.image, data: fs.readFileSync(path.join(BUILD, 'images', p.package_slug, q.image)),
    }));
    fs.writeFileSync(path.join(BUILD, 'packs', `${p.package_slug}.zip`), writeZip(pictures));
    if (p.starter) {
      fs.writeFileSync(path.join(ASSETS, 'starter', `${p.package_slug}.zip`),
        writeZip(pictures.map(e => ({ name: `${p.package_slug}/${e.name}`, data: e.data }))));
      starterList.packs.push({ package_id: p.package_id, package_slug: p.package_slug, package_name: p.package_name });
    }
    catalogue.packs.push({
      package_id: p.package_id,
      package_name: p.package_name,
      package_slug: p.package_slug,
      package_other_name: p.package_other_name,
      package_description: p.package_description,
      package_price: p.package_price,
      hint_coin: p.hint_price,
      hint_advertise_coin: p.hint_price,
      starter: p.starter,
      package_image_name: `${p.package_slug}.jpg`,
      language: p.language,
      questions: p.questions.map(q => ({ question_id: q.id, answer: q.answer, question_image_name: q.image })),
    });
  }
  catalogue.quiz_of_the_day = qotd.map(q => ({
    question_id: q.id, answer: q.answer, question_image_name: q.image, reward_point: q.reward_point,
  }));
  catalogue.tutorial = tutorial.map(q => ({ question_id: q.id, answer: q.answer, question_image_name: q.image }));

  const write = (file, value) => fs.writeFileSync(file, formatJson(value) + '\n');
  write(path.join(BUILD, 'catalogue.json'), catalogue);
  write(path.join(ASSETS, 'starter', 'starter.json'), starterList);
  write(path.join(ASSETS, 'tutorial', 'tutorial.json'),
    { questions: tutorial.map((q, i) => tutorialQuestionData(q, i)) });

  await buildArt(path.join(ASSETS, 'art'), SVG_DIR);

  // The manifest lets the check tell a stale or hand-edited output from a fresh one.
  const files = {};
  const walk = dir => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const f = path.join(dir, e.name);
      if (e.isDirectory()) walk(f);
      else files[path.relative(ROOT, f)] = crypto.createHash('sha256').update(fs.readFileSync(f)).digest('hex');
    }
  };
  OUT_DIRS.forEach(walk);
  write(path.join(BUILD, 'manifest.json'), { sources_sha256: sourceDigest(CONTENT), files });

  const { faults: after, summary } = checkContent(ROOT);
  console.log(summary);
  if (after.length) fail(['the built content has faults:', ...after]);
}

main().catch(e => { console.error(e.stack || e.message); process.exit(1); });
