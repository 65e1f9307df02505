// The three first-run questions in the game's QuestionData form.
import { letters } from './rules.mjs';

// A fixed-seed generator, so that a rebuild gives the same pools.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function tutorialPool(answer, fillers, index, seed) {
  const word = letters(answer);
  // Question 0 opens its tiles one at a time in tile order, so they must spell the answer.
  if (index === 0) return word.slice();
  const rand = mulberry32(seed);
  const spare = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').filter(c => !word.includes(c));
  const pool = word.slice();
  for (let i = 0; i < fillers; i++) pool.push(spare.splice(Math.floor(rand() * spare.length), 1)[0]);
  for (let i = pool.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1));
    [pool[i], pool[j]] = [pool[j], pool[i]];
  }
  if (index === 1) {
    // The pointing hand of question 1 rests on tile 0; it should point at the right first letter.
    const k = pool.indexOf(word[0]);
    [pool[0], pool[k]] = [pool[k], pool[0]];
  }
  return pool;
}

export function tutorialQuestionData(src, index) {
  const word = letters(src.answer);
  return {
    question_id: src.id,
    package_id: '',
    question_image: src.image,
    question_image_name: src.image,
    answer: src.answer,
    level: '',
    level_name: '',
    sequence: word.map(() => ''),
    correct_answer: word.slice(),
    randomize_character: tutorialPool(src.answer, src.fillers, index, Number(src.id)),
    reveal_part: [0, 0, 0, 0],
    sequence_fit: word.map((_, i) => String(i)),
  };
}
