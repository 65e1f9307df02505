// Packs in other languages, made from curated themes: a theme lists its pictures (Twemoji codes)
// in the order they are preferred, and for each language the pack's own texts. A picture's answer
// is its name in that language from the Unicode CLDR emoji annotations, upper-cased by the
// language's own rules; a picture whose name does not fit the board is left out, so each pack
// takes the first pictures whose names fit. Where the name does not carry over (a name of three
// words, an odd wording), the theme may pick one of CLDR's own keywords for that picture instead,
// or leave the picture out.
//
// Question ids come from the picture's place in the theme's list, so a theme's list only grows at
// its end: the server keeps answers by question id.
import fs from 'node:fs';
import path from 'node:path';
import { formatJson } from './jsonfmt.mjs';
import { isLanguage } from './languages.mjs';
import * as R from './rules.mjs';

export const THEME_PACK_QUESTIONS = 24;

export function themeFiles(contentDir) {
  const dir = path.join(contentDir, 'themes');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter(f => f.endsWith('.json')).sort().map(f => path.join(dir, f));
}

const charOf = code => String.fromCodePoint(...code.split('-').map(h => parseInt(h, 16)));

// Names and keywords of every emoji in one language: the annotations of single characters and the
// derived ones of sequences (zero-width joins, keycaps), the former winning.
export function cldrNames(nodeModules, language) {
  const read = (pkg, dir, top) => {
    const file = path.join(nodeModules, pkg, dir, language, 'annotations.json');
    return JSON.parse(fs.readFileSync(file, 'utf8'))[top].annotations;
  };
  return {
    ...read('cldr-annotations-derived-full', 'annotationsDerived', 'annotationsDerived'),
    ...read('cldr-annotations-full', 'annotations', 'annotations'),
  };
}

function entryFor(names, code) {
  const c = charOf(code);
  return names[c] ?? names[c + '\ufe0f'] ?? names[c.replace(/\ufe0f/g, '')] ?? null;
}

// The pack sources of every theme and language, and the faults that stop them.
// names(language) gives the CLDR names of a language (cldrNames, or a test's own table).
export function themePacks(contentDir, names) {
  const faults = [];
  const packs = [];
  for (const file of themeFiles(contentDir)) {
    const where = `themes/${path.basename(file)}`;
    let theme;
    try { theme = JSON.parse(fs.readFileSync(file, 'utf8')); } catch (e) { faults.push(`${where}: ${e.message}`); continue; }
    const slugBase = path.basename(file, '.json');
    const emoji = Array.isArray(theme.emoji) ? theme.emoji : [];
    if (emoji.length === 0 || emoji.length > 99) faults.push(`${where}: emoji must list 1 to 99 Twemoji codes`);
    if (new Set(emoji).size !== emoji.length) faults.push(`${where}: an emoji listed twice`);
    for (const [language, spec] of Object.entries(theme.packs ?? {})) {
      const pw = `${where} ${language}`;
      if (!isLanguage(language) || language === 'en') { faults.push(`${pw}: not a language for theme packs`); continue; }
      const table = names(language);
      const use = spec.use ?? {};
      const skip = new Set(spec.skip ?? []);
      for (const code of [...Object.keys(use), ...skip]) {
        if (!emoji.includes(code)) faults.push(`${pw}: ${code} is not in the theme's emoji`);
      }
      const questions = [];
      const answers = new Set(), images = new Set();
      emoji.forEach((code, i) => {
        if (skip.has(code) || questions.length >= (spec.max ?? THEME_PACK_QUESTIONS)) return;
        const entry = entryFor(table, code);
        if (!entry) return;
        const known = [...(entry.tts ?? []), ...(entry.default ?? [])];
        let name = entry.tts?.[0];
        if (use[code] !== undefined) {
          if (!known.includes(use[code])) {
            faults.push(`${pw}: ${use[code]} is not a CLDR name or keyword of ${code} (${known.join(', ')})`);
            return;
          }
          name = use[code];
        }
        if (typeof name !== 'string') return;
        const answer = name.normalize('NFC').toLocaleUpperCase(language);
        if (R.answerFaults(answer, language).length) {
          if (use[code] !== undefined) faults.push(`${pw}: chosen answer ${answer} for ${code} does not fit the board`);
          return;
        }
        const image = R.imageNameFor(answer);
        if (answers.has(answer) || images.has(image)) return;
        answers.add(answer);
        images.add(image);
        questions.push({ id: `${spec.package_id}${String(i + 1).padStart(2, '0')}`, answer, twemoji: code });
      });
      if (questions.length < R.MIN_PACK_QUESTIONS) {
        faults.push(`${pw}: only ${questions.length} pictures have names that fit, want ${R.MIN_PACK_QUESTIONS}`);
      }
      packs.push({
        slug: `${slugBase}_${language}`,
        source: {
          package_id: spec.package_id,
          package_name: spec.package_name,
          package_slug: `${slugBase}_${language}`,
          package_other_name: spec.package_other_name,
          package_description: spec.package_description,
          package_price: spec.package_price,
          hint_price: spec.hint_price,
          starter: false,
          colour: theme.colour,
          cover: theme.cover,
          language,
          theme: slugBase,
          questions,
        },
      });
    }
  }
  return { faults, packs };
}

// Writes the theme packs into content/packs/ and removes theme packs that no theme makes any more.
export function writeThemePacks(contentDir, packs) {
  const packDir = path.join(contentDir, 'packs');
  const made = new Set(packs.map(p => `${p.slug}.json`));
  for (const f of fs.readdirSync(packDir).filter(f => f.endsWith('.json'))) {
    if (made.has(f)) continue;
    try {
      if (JSON.parse(fs.readFileSync(path.join(packDir, f), 'utf8')).theme !== undefined) fs.rmSync(path.join(packDir, f));
    } catch { /* not a theme pack: the source check reports it */ }
  }
  for (const p of packs) {
    const { questions, ...head } = p.source;
    // Laid out like the hand-written packs: a key a line, a question a line.
    const text = '{\n' + Object.entries(head).map(([k, v]) => `  ${JSON.stringify(k)}: ${formatJson(v)},\n`).join('') +
      '  "questions": [\n' + questions.map(q => `    ${formatJson(q)}`).join(',\n') + '\n  ]\n}\n';
    fs.writeFileSync(path.join(packDir, `${p.slug}.json`), text);
  }
}
