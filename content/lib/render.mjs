// Pictures from Twemoji SVG files: rsvg-convert draws the glyph, ImageMagick lays it on a soft
// radial gradient and writes JPEG. Everything is fixed by its inputs, so a rebuild of unchanged
// sources gives the same bytes and leaves git quiet.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

// Another `convert` may come first on PATH (a wrapper that changes how transparency is shown),
// so the distribution's own binary wins when it is there.
export const CONVERT = process.env.MARLOWEN_CONVERT
  || (fs.existsSync('/usr/bin/convert') ? '/usr/bin/convert' : 'convert');
export const RSVG = process.env.MARLOWEN_RSVG || 'rsvg-convert';

export const JPEG_QUALITY = 80;
const JPEG_ARGS = ['-strip', '-colorspace', 'sRGB', '-sampling-factor', '4:2:0', '-quality', String(JPEG_QUALITY)];

export async function toolsPresent() {
  const missing = [];
  try { await run(RSVG, ['--version']); } catch { missing.push(`${RSVG} (Debian: librsvg2-bin)`); }
  try { await run(CONVERT, ['-version']); } catch { missing.push(`${CONVERT} (Debian: imagemagick)`); }
  return missing;
}

export async function svgToPng(svgFile, size, pngFile) {
  await run(RSVG, ['-w', String(size), '-h', String(size), '-a', '-o', pngFile, svgFile]);
}

// Mean colour of the glyph's visible pixels, weighted by their alpha.
export async function meanColour(pngFile) {
  const { stdout } = await run(CONVERT, [pngFile, '-depth', '8', 'rgba:-'],
    { encoding: 'buffer', maxBuffer: 64 << 20 });
  let r = 0, g = 0, b = 0, w = 0;
  for (let i = 0; i + 3 < stdout.length; i += 4) {
    const a = stdout[i + 3];
    r += stdout[i] * a; g += stdout[i + 1] * a; b += stdout[i + 2] * a; w += a;
  }
  return w ? [r / w, g / w, b / w] : [255, 255, 255];
}

export function hexToRgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function rgbToHex([r, g, b]) {
  return '#' + [r, g, b].map(v => Math.round(Math.max(0, Math.min(255, v))).toString(16).padStart(2, '0')).join('');
}

export function mix(a, b, t) {
  return a.map((v, i) => v + (b[i] - v) * t);
}

// A perceptual-ish distance ("redmean"), good enough to keep a yellow glyph off a yellow field.
export function colourDistance(a, b) {
  const rm = (a[0] + b[0]) / 2;
  const dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return Math.sqrt((2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db);
}

function backgroundArgs(size, edgeHex) {
  const edge = hexToRgb(edgeHex);
  const centre = rgbToHex(mix(edge, [255, 255, 255], 0.72));
  return ['-size', `${size}x${size}`, `radial-gradient:${centre}-${edgeHex}`];
}

function shadowHex(edgeHex) {
  return rgbToHex(mix(hexToRgb(edgeHex), [40, 30, 30], 0.6));
}

// One question picture: the glyph centred on a gradient of `edgeHex`.
export async function questionPicture(glyphPng, edgeHex, size, outJpg) {
  await run(CONVERT, [
    ...backgroundArgs(size, edgeHex),
    '(', glyphPng, '(', '+clone', '-background', shadowHex(edgeHex), '-shadow', '45x7+0+7', ')',
    '+swap', '-background', 'none', '-layers', 'merge', '+repage', ')',
    '-gravity', 'center', '-composite', ...JPEG_ARGS, outJpg,
  ]);
}

// A pack picture: four glyphs of the pack in a 2 by 2 grid, tilted a little for life.
export async function coverPicture(glyphPngs, edgeHex, size, outJpg) {
  const cell = size / 2;
  const offsets = [[-1, -1], [1, -1], [-1, 1], [1, 1]];
  const tilts = [-8, 6, 5, -7];
  const args = [...backgroundArgs(size, edgeHex)];
  glyphPngs.forEach((png, i) => {
    const [dx, dy] = offsets[i];
    const x = Math.round(dx * cell * 0.48);
    const y = Math.round(dy * cell * 0.48);
    args.push('(', png, '-background', 'none', '-rotate', String(tilts[i]),
      '(', '+clone', '-background', shadowHex(edgeHex), '-shadow', '45x6+0+6', ')',
      '+swap', '-background', 'none', '-layers', 'merge', '+repage', ')',
      '-gravity', 'center', '-geometry', `${x >= 0 ? '+' : ''}${x}${y >= 0 ? '+' : ''}${y}`, '-composite');
  });
  args.push(...JPEG_ARGS, outJpg);
  await run(CONVERT, args);
}

// An operator's own picture as a question picture, on white where it is transparent. A photo
// (PNG or JPEG) is scaled to cover the square and cut to it around its centre; a drawing (SVG) is
// fitted whole inside the square.
export async function ownPicture(file, size, outJpg, tmpDir) {
  const drawing = path.extname(file).toLowerCase() === '.svg';
  const input = await rasterised(file, size, tmpDir);
  await run(CONVERT, [
    input, '-auto-orient', '-background', 'white', '-alpha', 'remove', '-alpha', 'off',
    '-resize', drawing ? `${size}x${size}` : `${size}x${size}^`,
    '-gravity', 'center', '-extent', `${size}x${size}`, ...JPEG_ARGS, outJpg,
  ]);
}

// An own picture as a cell of a pack picture: fitted into the square, transparency kept.
export async function ownGlyph(file, size, outPng, tmpDir) {
  const input = await rasterised(file, size, tmpDir);
  await run(CONVERT, [
    input, '-auto-orient', '-background', 'none', '-resize', `${size}x${size}`,
    '-gravity', 'center', '-extent', `${size}x${size}`, `PNG32:${outPng}`,
  ]);
}

async function rasterised(file, size, tmpDir) {
  if (path.extname(file).toLowerCase() !== '.svg') return file;
  const png = path.join(tmpDir, `own-${path.basename(file)}-${size}-${process.hrtime.bigint()}.png`);
  await run(RSVG, ['-w', String(size), '-h', String(size), '-a', '-o', png, file]);
  return png;
}

export async function resizeJpeg(inJpg, size, outJpg) {
  await run(CONVERT, [inJpg, '-resize', `${size}x${size}`, ...JPEG_ARGS, outJpg]);
}

export async function ensureDir(dir) {
  await fs.promises.mkdir(dir, { recursive: true });
}

export function twemojiFile(svgDir, code) {
  const exact = path.join(svgDir, `${code}.svg`);
  if (fs.existsSync(exact)) return exact;
  // Twemoji names most single glyphs without the emoji presentation selector.
  const bare = path.join(svgDir, `${code.replace(/-fe0f/g, '')}.svg`);
  if (fs.existsSync(bare)) return bare;
  return null;
}
