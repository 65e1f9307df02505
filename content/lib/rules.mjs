// The limits that the game's board, the pack detail screen and the server's pool builder put on
// content. Both the build (before it renders anything) and the check of the built output use them.

export const SLUG_RE = /^[a-z0-9_]+$/;
export const IMAGE_NAME_RE = /^[a-z0-9_]+\.jpg$/;
export const ID_RE = /^[0-9]+$/;
export const ANSWER_RE = /^[A-Z]+( [A-Z]+)?$/;
export const OTHER_NAME_RE = /^[A-Z]+( [A-Z]+)?$/;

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

export function letters(answer) {
  return answer.replace(/ /g, '').split('');
}

// Returns the faults of one answer text, as sentences; empty when it is fine.
export function answerFaults(answer) {
  if (typeof answer !== 'string' || !ANSWER_RE.test(answer)) {
    return [`answer ${JSON.stringify(answer)} is not one or two upper-case A-Z words with one blank`];
  }
  const faults = [];
  const words = answer.split(' ');
  for (const w of words) {
    if (w.length > MAX_WORD_LETTERS) faults.push(`answer ${answer}: word ${w} has more than ${MAX_WORD_LETTERS} letters`);
  }
  if (words.length === 2 && words[0].length > MAX_FIRST_WORD_LETTERS) {
    faults.push(`answer ${answer}: first word longer than ${MAX_FIRST_WORD_LETTERS} letters does not fit the first row`);
  }
  if (letters(answer).length > MAX_ANSWER_LETTERS) {
    faults.push(`answer ${answer}: more than ${MAX_ANSWER_LETTERS} letters`);
  }
  return faults;
}

export function imageNameFor(answer) {
  return answer.toLowerCase().replace(/ /g, '_') + '.jpg';
}

export function otherNameFaults(name) {
  if (typeof name !== 'string' || !OTHER_NAME_RE.test(name) || name.length > MAX_OTHER_NAME) {
    return [`other name ${JSON.stringify(name)} is not 1 to ${MAX_OTHER_NAME} upper-case characters with at most one blank`];
  }
  return [];
}
