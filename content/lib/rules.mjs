// The limits that the game's board, the pack detail screen and the server's pool builder put on
// content. Both the build (before it renders anything) and the check of the built output use them.

import { ALPHABETS, DEFAULT_LANGUAGE, asciiName, codePoints, foreignLetters, isLanguage } from './languages.mjs';

export const SLUG_RE = /^[a-z0-9_]+$/;
export const IMAGE_NAME_RE = /^[a-z0-9_]+\.jpg$/;
export const ID_RE = /^[0-9]+$/;

export const MAX_WORD_LETTERS = 12;
export const MAX_ANSWER_LETTERS = 15;
// The board puts a first word and its trailing blank into one row of 12 slots.
export const MAX_FIRST_WORD_LETTERS = 11;
export const MAX_OTHER_NAME = 10;
export const MAX_POOL = 24;
export const MAX_TUTORIAL_FREE_POOL = 16;
export const MIN_PACK_QUESTIONS = 12;
export const MAX_PACK_QUESTIONS = 30;
export const STARTER_COUNT = 2;
export const MIN_QOTD = 7;

export const QUESTION_SIZE = 512;
export const THUMBNAIL_SIZE = 256;

// The board counts letters, not bytes: one slot and one tile a code point.
export function letters(answer) {
  return codePoints(answer.replace(/ /g, ''));
}

// One or two words of the language's upper-case letters with one blank between them.
function wordsFaults(text, language, what) {
  if (!isLanguage(language)) return [`language ${JSON.stringify(language)} is none of ${Object.keys(ALPHABETS).join(', ')}`];
  if (typeof text !== 'string' || !/^[^ ]+( [^ ]+)?$/u.test(text)) {
    return [`${what} ${JSON.stringify(text)} is not one or two words with one blank`];
  }
  const foreign = foreignLetters(text, language);
  if (foreign.length) {
    return [`${what} ${text}: ${foreign.join('')} not among the upper-case letters of language ${language}`];
  }
  return [];
}

// Returns the faults of one answer text, as sentences; empty when it is fine.
export function answerFaults(answer, language = DEFAULT_LANGUAGE) {
  const shape = wordsFaults(answer, language, 'answer');
  if (shape.length) return shape;
  const faults = [];
  const words = answer.split(' ');
  for (const w of words) {
    if (codePoints(w).length > MAX_WORD_LETTERS) faults.push(`answer ${answer}: word ${w} has more than ${MAX_WORD_LETTERS} letters`);
  }
  if (words.length === 2 && codePoints(words[0]).length > MAX_FIRST_WORD_LETTERS) {
    faults.push(`answer ${answer}: first word longer than ${MAX_FIRST_WORD_LETTERS} letters does not fit the first row`);
  }
  if (letters(answer).length > MAX_ANSWER_LETTERS) {
    faults.push(`answer ${answer}: more than ${MAX_ANSWER_LETTERS} letters`);
  }
  return faults;
}

// The picture's file name: the answer in ASCII (accents dropped, Cyrillic transliterated).
export function imageNameFor(answer) {
  return asciiName(answer).replace(/ /g, '_') + '.jpg';
}

export function otherNameFaults(name, language = DEFAULT_LANGUAGE) {
  const shape = wordsFaults(name, language, 'other name');
  if (shape.length || codePoints(name).length > MAX_OTHER_NAME) {
    return [`other name ${JSON.stringify(name)} is not 1 to ${MAX_OTHER_NAME} upper-case characters of language ${language} with at most one blank`];
  }
  return [];
}
