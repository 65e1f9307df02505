// The languages packs come in, each with the upper-case letters its answers may use. The server's
// letter pool draws its filler tiles from the same alphabets (server/src/LetterPool.cpp), so a
// letter added here must be added there too; the server's tests read the built catalogue and
// refuse an answer letter its pool would not know.

const LATIN = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

export const ALPHABETS = {
  en: LATIN,
  fr: LATIN + 'ÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ',
  de: LATIN + 'ÄÖÜ',
  es: LATIN + 'ÁÉÍÑÓÚÜ',
  pt: LATIN + 'ÁÀÂÃÇÉÊÍÓÔÕÚ',
  it: LATIN + 'ÀÈÉÌÍÎÒÓÙÚ',
  ru: 'АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ',
};

export const LANGUAGES = Object.keys(ALPHABETS);
// A pack that does not say its language is English, as every pack was before packs had one.
export const DEFAULT_LANGUAGE = 'en';

export const languageOf = pack => pack?.language ?? DEFAULT_LANGUAGE;

export function isLanguage(code) {
  return typeof code === 'string' && Object.hasOwn(ALPHABETS, code);
}

// The letters of a text, one entry per code point (never per UTF-16 unit or byte).
export const codePoints = text => Array.from(text);

// The letters of `text` (blanks aside) that are not in the language's alphabet, each once.
export function foreignLetters(text, language) {
  const alphabet = new Set(codePoints(ALPHABETS[language] ?? ''));
  return [...new Set(codePoints(text).filter(c => c !== ' ' && !alphabet.has(c)))];
}

// A picture file name is ASCII: Latin letters lose their accents, Cyrillic is transliterated.
const CYRILLIC = {
  а: 'a', б: 'b', в: 'v', г: 'g', д: 'd', е: 'e', ё: 'e', ж: 'zh', з: 'z', и: 'i', й: 'y',
  к: 'k', л: 'l', м: 'm', н: 'n', о: 'o', п: 'p', р: 'r', с: 's', т: 't', у: 'u', ф: 'f',
  х: 'kh', ц: 'ts', ч: 'ch', ш: 'sh', щ: 'shch', ъ: '', ы: 'y', ь: '', э: 'e', ю: 'yu', я: 'ya',
};
const LIGATURES = { œ: 'oe', æ: 'ae', ß: 'ss' };

export function asciiName(text) {
  return codePoints(text.toLowerCase())
    .map(c => CYRILLIC[c] ?? LIGATURES[c] ?? c.normalize('NFD').replace(/\p{M}/gu, ''))
    .join('');
}
