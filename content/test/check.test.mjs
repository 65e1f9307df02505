// Shows that the content check catches the faults that would break the game or the server: each
// case damages a copy of the built content in one way and expects the check to name it.
// Run: node --test content/test/
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { checkContent, decodePng, jpegSize } from '../check.mjs';
import { fontCodePoints } from '../lib/font.mjs';
import { asciiName } from '../lib/languages.mjs';
import { answerFaults, imageNameFor, otherNameFaults } from '../lib/rules.mjs';
import { loadSources, sourceDigest } from '../lib/sources.mjs';
import { themePacks, writeThemePacks } from '../lib/themes.mjs';
import { crc32, readZip, writeZip } from '../lib/zip.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

function copyContent() {
  const dst = fs.mkdtempSync(path.join(os.tmpdir(), 'marlowen-check-'));
  const copy = rel => fs.cpSync(path.join(ROOT, rel), path.join(dst, rel), { recursive: true });
  for (const rel of ['content/packs', 'content/build', 'content/tutorial.json', 'content/qotd.json',
    'content/themes', 'assets/starter', 'assets/tutorial', 'assets/art', 'assets/fonts']) copy(rel);
  return dst;
}

function withCopy(damage) {
  const root = copyContent();
  try {
    damage(root);
    return checkContent(root).faults;
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const editJson = (file, edit) => {
  const v = JSON.parse(fs.readFileSync(file, 'utf8'));
  edit(v);
  fs.writeFileSync(file, JSON.stringify(v));
};

const expectFault = (faults, re) =>
  assert.ok(faults.some(f => re.test(f)), `no fault matching ${re} in:\n${faults.join('\n')}`);

// An 8-bit RGB PNG of one colour, i.e. art that lost its transparency.
function opaquePng(w, h) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  const raw = Buffer.alloc((w * 3 + 1) * h, 255);
  for (let y = 0; y < h; y++) raw[y * (w * 3 + 1)] = 0;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

test('the committed content passes', () => {
  const { faults } = checkContent(ROOT);
  assert.deepEqual(faults, []);
});

test('answer rules', () => {
  const table = [
    ['CAT', true], ['ICE CREAM', true], ['TROPICAL FISH', true], ['ABCDEFGHIJKL', true],
    ['cat', false], ['HOT  DOG', false], [' HOT', false], ['HOT DOG BUN', false], ['T-REX', false],
    ['ABCDEFGHIJKLM', false], // a word of 13 letters
    ['ABCDEFGHIJKL MN', false], // first word does not leave room for its blank in row 1
    ['ABCDEFGH IJKLMNOP', false], // 16 letters
  ];
  for (const [answer, ok] of table) assert.equal(answerFaults(answer).length === 0, ok, answer);
  assert.equal(otherNameFaults('PLAY BALL').length, 0);
  assert.notEqual(otherNameFaults('ELEVENCHARS').length, 0);
  assert.notEqual(otherNameFaults('').length, 0);
});

test('zip round trip and damage', () => {
  const entries = [{ name: 'a.jpg', data: Buffer.from('x'.repeat(500)) }, { name: 'b.jpg', data: Buffer.from([1, 2, 3]) }];
  const zip = writeZip(entries);
  assert.deepEqual(readZip(zip).map(e => [e.name, e.data.toString('hex')]), entries.map(e => [e.name, e.data.toString('hex')]));
  assert.ok(writeZip(entries).equals(zip), 'the writer must be deterministic');
  const bad = Buffer.from(zip);
  bad[bad.indexOf('b.jpg') + 5] ^= 0xff; // first byte of b.jpg's stored data
  assert.throws(() => readZip(bad), /CRC/);
});

test('picture readers', () => {
  const jpg = fs.readFileSync(path.join(ROOT, 'content/build/thumbnails/animals.jpg'));
  assert.deepEqual(jpegSize(jpg), { width: 256, height: 256 });
  assert.equal(jpegSize(jpg.subarray(0, jpg.length - 10)), null);
  const tile = decodePng(fs.readFileSync(path.join(ROOT, 'assets/art/tile.png')));
  assert.equal(tile.hasAlpha, true);
  assert.equal(decodePng(opaquePng(4, 3)).hasAlpha, false);
});

test('a pack archive whose pictures sit in a directory', () => {
  const faults = withCopy(root => {
    const file = path.join(root, 'content/build/packs/vehicles.zip');
    const entries = readZip(fs.readFileSync(file)).map(e => ({ name: `vehicles/${e.name}`, data: e.data }));
    fs.writeFileSync(file, writeZip(entries));
  });
  expectFault(faults, /vehicles\.zip: entry vehicles\/\S+ is not at the top level/);
});

test('a starter archive without its pack directory', () => {
  const faults = withCopy(root => {
    const file = path.join(root, 'assets/starter/animals.zip');
    const entries = readZip(fs.readFileSync(file)).map(e => ({ name: path.basename(e.name), data: e.data }));
    fs.writeFileSync(file, writeZip(entries));
  });
  expectFault(faults, /animals\.zip: entry \S+ is not directly under animals\//);
});

test('an archive that lacks a picture', () => {
  const faults = withCopy(root => {
    const file = path.join(root, 'content/build/packs/food.zip');
    fs.writeFileSync(file, writeZip(readZip(fs.readFileSync(file)).slice(1)));
  });
  expectFault(faults, /food\.zip: lacks apple\.jpg/);
});

test('a question id used twice', () => {
  const faults = withCopy(root => editJson(path.join(root, 'content/build/catalogue.json'), c => {
    c.packs[1].questions[0].question_id = c.packs[0].questions[0].question_id;
  }));
  expectFault(faults, /question id 101 also used/);
});

test('an answer that does not fit the board', () => {
  const faults = withCopy(root => editJson(path.join(root, 'content/build/catalogue.json'), c => {
    c.packs[0].questions[0].answer = 'ABCDEFGHIJKLMNOP';
  }));
  expectFault(faults, /more than 12 letters/);
});

test('a picture of the wrong size', () => {
  const faults = withCopy(root => fs.copyFileSync(path.join(root, 'content/build/thumbnails/home.jpg'),
    path.join(root, 'content/build/images/home/bed.jpg')));
  expectFault(faults, /images\/home\/bed\.jpg is 256x256/);
  expectFault(faults, /bed\.jpg differs from images\/home\/bed\.jpg/);
});

test('a source edited without a rebuild', () => {
  const faults = withCopy(root => editJson(path.join(root, 'content/packs/nature.json'), p => {
    p.questions[0].answer = 'ARC';
  }));
  expectFault(faults, /sources changed since the last build/);
});

test('a first tutorial question whose tiles are not in answer order', () => {
  const faults = withCopy(root => editJson(path.join(root, 'assets/tutorial/tutorial.json'), t => {
    t.questions[0].randomize_character.reverse();
  }));
  expectFault(faults, /question 0: pool must be exactly the answer's letters in order/);
});

// The board plays tutorial question 0 only as one word with every slot free, its tiles opening in
// answer order, and judges question 1's letters one by one against its correct_answer.
for (const [name, damage, fault] of [
  ['a first tutorial question of two words', t => {
    const q = t.questions[0];
    q.answer = 'KE Y';
  }, /question 0: must be a single word/],
  ['a first tutorial question with a preset letter', t => {
    t.questions[0].sequence[1] = t.questions[0].correct_answer[1];
  }, /question 0: sequence must hold one "" per letter/],
  ['a second tutorial question whose correct_answer is not its letters', t => {
    t.questions[1].correct_answer.reverse();
  }, /question 1: correct_answer must be the answer's letters/],
]) {
  test(name, () => {
    const faults = withCopy(root => editJson(path.join(root, 'assets/tutorial/tutorial.json'), damage));
    expectFault(faults, fault);
  });
}

test('a free tutorial question with too many tiles', () => {
  const faults = withCopy(root => editJson(path.join(root, 'assets/tutorial/tutorial.json'), t => {
    t.questions[2].randomize_character.push('Q', 'Q', 'Q', 'Q', 'Q');
  }));
  expectFault(faults, /question 2: pool over 16 tiles/);
});

test('a starter list out of step with the catalogue', () => {
  const faults = withCopy(root => editJson(path.join(root, 'assets/starter/starter.json'), s => {
    s.packs[0].package_id = '99';
  }));
  expectFault(faults, /starter\.json does not list/);
});

test('art that lost its transparency', () => {
  const faults = withCopy(root => fs.writeFileSync(path.join(root, 'assets/art/tile.png'), opaquePng(256, 256)));
  expectFault(faults, /tile\.png: corner must be transparent/);
});

test('a stray file in the content', () => {
  const faults = withCopy(root => fs.writeFileSync(path.join(root, 'content/build/images/food/extra.jpg'), 'x'));
  expectFault(faults, /extra\.jpg is not part of the content/);
});

// An operator's own pictures in a pack source: the files the build would read, each checked.
test('own pictures in a pack source, and the faults of each', () => {
  const root = copyContent();
  try {
    const content = path.join(root, 'content');
    const mine = path.join(content, 'packs', 'mine');
    fs.mkdirSync(mine);
    fs.writeFileSync(path.join(mine, 'photo.png'), opaquePng(8, 8));
    fs.copyFileSync(path.join(content, 'build/images/home/bed.jpg'), path.join(mine, 'photo.jpg'));
    fs.writeFileSync(path.join(mine, 'drawing.svg'), '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"/>');
    fs.writeFileSync(path.join(mine, 'fake.png'), fs.readFileSync(path.join(mine, 'photo.jpg')));
    const pack = path.join(content, 'packs/nature.json');
    const original = fs.readFileSync(pack, 'utf8');
    const faultsWith = edit => {
      fs.writeFileSync(pack, original);
      editJson(pack, edit);
      return loadSources(content).faults;
    };
    const own = p => {
      for (const [i, file] of ['mine/photo.png', 'mine/photo.jpg', 'mine/drawing.svg'].entries()) {
        delete p.questions[i].twemoji;
        p.questions[i].picture = file;
      }
      p.cover[0] = 'mine/drawing.svg';
    };
    assert.deepEqual(faultsWith(own), []);
    const { packs } = loadSources(content);
    const nature = packs.find(p => p.package_slug === 'nature');
    assert.equal(nature.questions[0].pictureFile, path.join(mine, 'photo.png'));
    assert.equal(nature.questions[3].pictureFile, undefined);
    assert.deepEqual(nature.cover[0], { file: path.join(mine, 'drawing.svg') });

    const answer = JSON.parse(original).questions[0].answer;
    const cases = [
      [p => { p.questions[0].picture = 'mine/photo.png'; }, `nature.json ${answer}: give either twemoji (a Twemoji code) or picture (a PNG, JPEG or SVG file), not both`],
      [p => { delete p.questions[0].twemoji; }, `nature.json ${answer}: give either twemoji (a Twemoji code) or picture (a PNG, JPEG or SVG file), not neither`],
      [p => { own(p); p.questions[0].picture = 'mine/none.png'; }, `nature.json ${answer}: picture mine/none.png does not exist (paths are relative to content/packs/)`],
      [p => { own(p); p.questions[0].picture = 'mine/photo.gif'; }, `nature.json ${answer}: picture mine/photo.gif is not a .png, .jpg, .jpeg or .svg file`],
      [p => { own(p); p.questions[0].picture = 'mine/fake.png'; }, `nature.json ${answer}: picture mine/fake.png does not hold a PNG picture`],
      [p => { own(p); p.questions[0].picture = 'mine'; }, `nature.json ${answer}: picture mine is not a .png, .jpg, .jpeg or .svg file`],
      [p => { own(p); p.cover[1] = 'mine/none.svg'; }, 'nature.json cover: picture mine/none.svg does not exist (paths are relative to content/packs/)'],
    ];
    for (const [edit, fault] of cases) assert.deepEqual(faultsWith(edit), [fault]);

    // A picture changed after the build is a changed source.
    fs.writeFileSync(pack, original);
    editJson(pack, own);
    const before = sourceDigest(content);
    fs.writeFileSync(path.join(mine, 'photo.png'), opaquePng(9, 9));
    assert.notEqual(sourceDigest(content), before);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// A TrueType font of nothing but a cmap (format 4) that maps the given code points, enough for
// the check's glyph lookup: a font that lacks every letter beyond them.
function cmapOnlyFont(points) {
  const sorted = [...points].sort((a, b) => a - b);
  const segments = sorted.map((c, i) => ({ start: c, end: c, delta: (i + 1 - c) & 0xffff }));
  segments.push({ start: 0xffff, end: 0xffff, delta: 1 });
  const n = segments.length;
  const sub = Buffer.alloc(16 + n * 8);
  sub.writeUInt16BE(4, 0); sub.writeUInt16BE(sub.length, 2); sub.writeUInt16BE(n * 2, 6);
  segments.forEach((s, i) => {
    sub.writeUInt16BE(s.end, 14 + i * 2);
    sub.writeUInt16BE(s.start, 16 + n * 2 + i * 2);
    sub.writeUInt16BE(s.delta, 16 + n * 4 + i * 2);
  });
  const cmap = Buffer.concat([Buffer.from([0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12]), sub]);
  const head = Buffer.alloc(12 + 16);
  head.writeUInt32BE(0x00010000, 0); head.writeUInt16BE(1, 4);
  head.write('cmap', 12, 'latin1'); head.writeUInt32BE(28, 20); head.writeUInt32BE(cmap.length, 24);
  return Buffer.concat([head, cmap]);
}

// Answers through the board's rules, per language: letters of the language's own alphabet only,
// and lengths counted in letters, not in bytes (a Cyrillic letter is two bytes of UTF-8).
test('answer rules per language', () => {
  const table = [
    ['ÉLÉPHANT', 'fr', true], ['ŒUF', 'fr', true], ['ÉLÉPHANT', 'en', false], ['élan', 'fr', false],
    ['SCHILDKRÖTE', 'de', true], ['SCHILDKRÖTE', 'es', false], ['PIÑA', 'es', true], ['PIÑA', 'pt', false],
    ['MAÇÃ VERMELHA', 'pt', true], ['CIOCCOLATO', 'it', true], ['PERCHÉ', 'it', true],
    ['БОЖЬЯ КОРОВКА', 'ru', true], ['ЁЖ', 'ru', true], ['KOT', 'ru', false], ['КОШКА', 'en', false],
    ['КOШКА', 'ru', false], // a Latin O among Cyrillic letters
    ['ЧЕРЕПАХАЧЕРЕ', 'ru', true], // 12 letters, 24 bytes
    ['ЧЕРЕПАХАЧЕРЕП', 'ru', false], // 13 letters
    ['ЧЕРЕПАХАЧЕР АБВГ', 'ru', true], // 15 letters, a first word of 11 and its blank fill row 1
    ['ЧЕРЕПАХАЧЕР АБВГД', 'ru', false], // 16 letters
    ['CAT', 'xx', false],
  ];
  for (const [answer, language, ok] of table) {
    assert.equal(answerFaults(answer, language).length === 0, ok, `${answer} in ${language}: ${answerFaults(answer, language)}`);
  }
  assert.deepEqual(answerFaults('KOT', 'ru'), ['answer KOT: KOT not among the upper-case letters of language ru']);
  assert.equal(otherNameFaults('ЗООПАРК', 'ru').length, 0);
  assert.notEqual(otherNameFaults('ЗООПАРК', 'en').length, 0);
  assert.notEqual(otherNameFaults('ПРАЗДНИКИ ДА', 'ru').length, 0); // 12 letters with the blank
});

test('picture names are ASCII whatever the answer', () => {
  for (const [answer, name] of [['POLAR BEAR', 'polar_bear.jpg'], ['ÉLÉPHANT', 'elephant.jpg'], ['ŒUF', 'oeuf.jpg'],
    ['PIÑA', 'pina.jpg'], ['SCHILDKRÖTE', 'schildkrote.jpg'], ['ЁЖ', 'ezh.jpg'], ['БОЖЬЯ КОРОВКА', 'bozhya_korovka.jpg'],
    ['ЩУКА', 'shchuka.jpg']]) {
    assert.equal(imageNameFor(answer), name, answer);
  }
  assert.equal(asciiName('Straße'), 'strasse');
});

test('the font reader finds exactly the mapped characters', () => {
  const points = fontCodePoints(cmapOnlyFont([0x41, 0x42, 0x416]));
  assert.deepEqual([...points].sort((a, b) => a - b), [0x41, 0x42, 0x416]);
  const shipped = fontCodePoints(fs.readFileSync(path.join(ROOT, 'assets/fonts/DejaVuSans-Bold.ttf')));
  for (const c of 'AZÉŒÑÃÖЁЖЯ') assert.ok(shipped.has(c.codePointAt(0)), c);
});

// The faults of the built catalogue that a language brings: each damages one pack of a copy.
const packOf = (c, slug) => c.packs.find(p => p.package_slug === slug);
for (const [name, damage, fault] of [
  ['a Russian answer with Latin letters', c => { packOf(c, 'animals_ru').questions[0].answer = 'KOT'; },
    /animals_ru question 0: answer KOT: KOT not among the upper-case letters of language ru/],
  ['a French answer in an English pack', c => { packOf(c, 'animals').questions[0].answer = 'ÉLAN'; },
    /pack animals question 0: answer ÉLAN: É not among the upper-case letters of language en/],
  ['an answer used twice in a pack', c => {
    const qs = packOf(c, 'food_de').questions;
    qs[3].answer = qs[2].answer;
  }, /food_de question 3: answer PIZZA used twice/],
  ['a pack of an unknown language', c => { packOf(c, 'home_it').language = 'xx'; },
    /home_it: language "xx" is none of en, fr, de, es, pt, it, ru/],
  ['a pack without its language', c => { delete packOf(c, 'home_it').language; }, /home_it: keys must be/],
]) {
  test(name, () => {
    const faults = withCopy(root => editJson(path.join(root, 'content/build/catalogue.json'), damage));
    expectFault(faults, fault);
  });
}

test('letters the shipped font cannot draw', () => {
  const faults = withCopy(root => {
    const latin = [0x20, ...Array.from({ length: 26 }, (_, i) => 0x41 + i), ...Array.from({ length: 26 }, (_, i) => 0x61 + i)];
    fs.writeFileSync(path.join(root, 'assets/fonts/DejaVuSans.ttf'), cmapOnlyFont(latin));
  });
  expectFault(faults, /animals_ru question 0: assets\/fonts\/DejaVuSans\.ttf has no glyph for КОШ/);
  expectFault(faults, /animals_fr question 11: assets\/fonts\/DejaVuSans\.ttf has no glyph for É/);
  assert.ok(!faults.some(f => /pack animals question/.test(f)), 'the English answers are all drawable');
});

test('a pack source without a language is English, and its answers are held to English', () => {
  const root = copyContent();
  try {
    const content = path.join(root, 'content');
    const { packs, faults } = loadSources(content);
    assert.deepEqual(faults, []);
    assert.equal(packs.find(p => p.package_slug === 'animals').language, 'en');
    assert.equal(packs.find(p => p.package_slug === 'animals_ru').language, 'ru');
    editJson(path.join(content, 'packs/animals.json'), p => { p.questions[0].answer = 'КОШКА'; });
    editJson(path.join(content, 'packs/food_es.json'), p => { p.questions[1].answer = p.questions[0].answer; });
    assert.deepEqual(loadSources(content).faults, [
      'animals.json: answer КОШКА: КОША not among the upper-case letters of language en',
      `food_es.json ${'MANZANA ROJA'}: answer used twice in the pack`,
      'food_es.json MANZANA ROJA: picture name manzana_roja.jpg used twice in the pack',
    ]);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// The theme packs, from a small theme and a names table of its own in place of CLDR's.
test('theme packs: names upper-cased by their language, fitting names taken in order', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'marlowen-themes-'));
  try {
    fs.mkdirSync(path.join(root, 'themes'));
    const codes = Array.from({ length: 16 }, (_, i) => (0x1f400 + i).toString(16));
    const texts = { package_name: 'Tiere', package_other_name: 'ZOO', package_description: 'd', package_price: 0, hint_price: 10 };
    const theme = {
      colour: '#ffffff', cover: codes.slice(0, 4), emoji: codes,
      packs: { de: { ...texts, package_id: '121', use: { [codes[1]]: 'Fuchs' }, skip: [codes[2]] } },
    };
    const write = () => fs.writeFileSync(path.join(root, 'themes', 'tiere.json'), JSON.stringify(theme));
    const de = {};
    codes.forEach((c, i) => { de[String.fromCodePoint(parseInt(c, 16))] = { tts: [`tier${'abcdefghijklmnop'[i]}`], default: [] }; });
    const ch = i => String.fromCodePoint(parseInt(codes[i], 16));
    de[ch(0)] = { tts: ['Fuß'], default: [] };
    de[ch(1)] = { tts: ['Kopf vom Fuchs'], default: ['Fuchs'] };
    de[ch(3)] = { tts: ['Rote Große Katze'], default: [] }; // three words: left out
    de[ch(4)] = { tts: ['fuß'], default: [] }; // the same answer again: left out
    write();
    const { faults, packs } = themePacks(root, () => de);
    assert.deepEqual(faults, []);
    const qs = packs[0].source.questions;
    assert.deepEqual(qs.slice(0, 3), [
      { id: '12101', answer: 'FUSS', twemoji: codes[0] },
      { id: '12102', answer: 'FUCHS', twemoji: codes[1] },
      { id: '12106', answer: 'TIERF', twemoji: codes[5] },
    ]);
    assert.equal(qs.length, 13);
    assert.equal(packs[0].source.language, 'de');
    assert.equal(packs[0].source.package_slug, 'tiere_de');

    theme.packs.de.use = { [codes[1]]: 'Wolf' };
    theme.packs.de.skip = codes.slice(8);
    write();
    assert.deepEqual(themePacks(root, () => de).faults, [
      `themes/tiere.json de: Wolf is not a CLDR name or keyword of ${codes[1]} (Kopf vom Fuchs, Fuchs)`,
      'themes/tiere.json de: only 5 pictures have names that fit, want 12',
    ]);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// The build writes theme packs as sources laid out like the hand-written ones, and removes a theme
// pack that no theme makes any more, never a hand-written pack.
test('theme packs written into the pack sources', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'marlowen-theme-packs-'));
  try {
    const packs = path.join(root, 'packs');
    fs.mkdirSync(packs);
    fs.writeFileSync(path.join(packs, 'own.json'), '{"package_id": "9"}');
    fs.writeFileSync(path.join(packs, 'gone_fr.json'), '{"theme": "gone"}');
    writeThemePacks(root, [{
      slug: 'zoo_ru',
      source: { package_id: '161', package_name: 'Зоопарк', cover: ['1f981', '1f43c'], language: 'ru', theme: 'zoo',
        questions: [{ id: '16101', answer: 'КОШКА', twemoji: '1f408' }, { id: '16102', answer: 'ЁЖ', twemoji: '1f994' }] },
    }]);
    assert.deepEqual(fs.readdirSync(packs).sort(), ['own.json', 'zoo_ru.json']);
    assert.equal(fs.readFileSync(path.join(packs, 'zoo_ru.json'), 'utf8'), [
      '{',
      '  "package_id": "161",',
      '  "package_name": "Зоопарк",',
      '  "cover": ["1f981", "1f43c"],',
      '  "language": "ru",',
      '  "theme": "zoo",',
      '  "questions": [',
      '    {"id": "16101", "answer": "КОШКА", "twemoji": "1f408"},',
      '    {"id": "16102", "answer": "ЁЖ", "twemoji": "1f994"}',
      '  ]',
      '}',
      '',
    ].join('\n'));
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
