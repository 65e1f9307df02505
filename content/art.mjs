// Draws the game's UI art as SVG and renders it with rsvg-convert. White pieces (tile, circle)
// are tinted by the game, so they stay pure white on transparency; the rest carry their colours.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { RSVG, twemojiFile } from './lib/render.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

const svg = (w, h, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${body}</svg>`;

function starPath(cx, cy, outer, inner) {
  const pts = [];
  for (let i = 0; i < 10; i++) {
    const r = i % 2 ? inner : outer;
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    pts.push(`${(cx + r * Math.cos(a)).toFixed(2)},${(cy + r * Math.sin(a)).toFixed(2)}`);
  }
  return `M${pts.join('L')}Z`;
}

export const ART = {
  'tile.png': svg(256, 256,
    '<rect x="4" y="4" width="248" height="248" rx="44" ry="44" fill="#ffffff"/>'),

  'circle.png': svg(256, 256, '<circle cx="128" cy="128" r="124" fill="#ffffff"/>'),

  'coin.png': svg(256, 256, `
    <defs>
      <radialGradient id="face" cx="0.38" cy="0.32" r="0.8">
        <stop offset="0" stop-color="#fff1a8"/><stop offset="0.55" stop-color="#ffd23f"/><stop offset="1" stop-color="#f2a91c"/>
      </radialGradient>
    </defs>
    <circle cx="128" cy="134" r="118" fill="#c9820f"/>
    <circle cx="128" cy="124" r="118" fill="#f0a81e"/>
    <circle cx="128" cy="124" r="96" fill="url(#face)" stroke="#e39a12" stroke-width="6"/>
    <path d="${starPath(128, 128, 58, 25)}" fill="#e8960f"/>
    <path d="${starPath(128, 122, 58, 25)}" fill="#fff4c2"/>
    <ellipse cx="92" cy="70" rx="30" ry="14" fill="#ffffff" opacity="0.45" transform="rotate(-30 92 70)"/>`),

  'check.png': svg(256, 256, `
    <circle cx="128" cy="134" r="118" fill="#1f8f4e"/>
    <circle cx="128" cy="124" r="118" fill="#34c46f"/>
    <path d="M70 128 L110 168 L188 88" fill="none" stroke="#ffffff" stroke-width="30"
          stroke-linecap="round" stroke-linejoin="round"/>`),

  'lock.png': svg(256, 256, `
    <path d="M78 118 V86 a50 50 0 0 1 100 0 V118" fill="none" stroke="#8d99a8" stroke-width="26" stroke-linecap="round"/>
    <path d="M78 118 V86 a50 50 0 0 1 100 0" fill="none" stroke="#c3ccd6" stroke-width="8" stroke-linecap="round" transform="translate(-6 -2)"/>
    <rect x="40" y="112" width="176" height="136" rx="28" fill="#d99515"/>
    <rect x="40" y="104" width="176" height="136" rx="28" fill="#ffc93c"/>
    <rect x="56" y="118" width="144" height="20" rx="10" fill="#ffe08a"/>
    <circle cx="128" cy="164" r="20" fill="#7a4a00"/>
    <rect x="119" y="170" width="18" height="42" rx="9" fill="#7a4a00"/>`),

  'background.png': svg(768, 1024, `
    <defs>
      <linearGradient id="sky" x1="0" y1="0" x2="0.35" y2="1">
        <stop offset="0" stop-color="#ffe3ec"/><stop offset="0.5" stop-color="#eee4ff"/><stop offset="1" stop-color="#d8ecff"/>
      </linearGradient>
    </defs>
    <rect width="768" height="1024" fill="url(#sky)"/>
    <circle cx="650" cy="140" r="220" fill="#ffffff" opacity="0.25"/>
    <circle cx="90" cy="560" r="170" fill="#ffffff" opacity="0.18"/>
    <circle cx="600" cy="930" r="260" fill="#ffffff" opacity="0.2"/>`),
};

// The pointing hand is Twemoji's "backhand index pointing up".
export const HAND_CODE = '1f446';

export async function buildArt(outDir, svgDir) {
  await fs.promises.mkdir(outDir, { recursive: true });
  const tmp = await fs.promises.mkdtemp(path.join(os.tmpdir(), 'marlowen-art-'));
  try {
    for (const [name, text] of Object.entries(ART)) {
      const src = path.join(tmp, name.replace(/\.png$/, '.svg'));
      await fs.promises.writeFile(src, text);
      await run(RSVG, ['-o', path.join(outDir, name), src]);
    }
    const hand = twemojiFile(svgDir, HAND_CODE);
    if (!hand) throw new Error(`twemoji ${HAND_CODE} missing`);
    await run(RSVG, ['-w', '256', '-h', '256', '-a', '-o', path.join(outDir, 'hand.png'), hand]);
  } finally {
    await fs.promises.rm(tmp, { recursive: true, force: true });
  }
  return [...Object.keys(ART), 'hand.png'];
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const svgDir = path.join(here, 'node_modules', '@twemoji', 'svg');
  const out = process.argv[2] || path.join(here, '..', 'assets', 'art');
  buildArt(out, svgDir).then(names => console.log(`art: ${names.join(', ')}`),
    e => { console.error(e.message); process.exit(1); });
}
