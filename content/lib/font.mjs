// The characters a TrueType font has glyphs for, read from its cmap table, so the check can
// refuse an answer letter that the game would draw as an empty box. Only node is needed.
import fs from 'node:fs';

// Returns a Set of the code points the font maps to a glyph other than .notdef.
export function fontCodePoints(buf) {
  const tables = buf.readUInt16BE(4);
  let cmap = -1;
  for (let i = 0; i < tables; i++) {
    const rec = 12 + i * 16;
    if (buf.toString('latin1', rec, rec + 4) === 'cmap') cmap = buf.readUInt32BE(rec + 8);
  }
  if (cmap < 0) throw new Error('font has no cmap table');
  // Prefer the full-repertoire Unicode subtable (format 12), else the BMP one (format 4).
  let best = null;
  const count = buf.readUInt16BE(cmap + 2);
  for (let i = 0; i < count; i++) {
    const rec = cmap + 4 + i * 8;
    const platform = buf.readUInt16BE(rec), encoding = buf.readUInt16BE(rec + 2);
    const offset = cmap + buf.readUInt32BE(rec + 4);
    const format = buf.readUInt16BE(offset);
    const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
    if (!unicode || (format !== 4 && format !== 12)) continue;
    if (!best || (format === 12 && best.format === 4)) best = { format, offset };
  }
  if (!best) throw new Error('font has no Unicode cmap subtable');
  const points = new Set();
  const { format, offset } = best;
  if (format === 12) {
    const groups = buf.readUInt32BE(offset + 12);
    for (let g = 0; g < groups; g++) {
      const p = offset + 16 + g * 12;
      const start = buf.readUInt32BE(p), end = buf.readUInt32BE(p + 4), glyph = buf.readUInt32BE(p + 8);
      for (let c = start; c <= end; c++) if (glyph + (c - start) !== 0) points.add(c);
    }
    return points;
  }
  const segments = buf.readUInt16BE(offset + 6) / 2;
  const ends = offset + 14;
  const starts = ends + segments * 2 + 2;
  const deltas = starts + segments * 2;
  const ranges = deltas + segments * 2;
  for (let s = 0; s < segments; s++) {
    const end = buf.readUInt16BE(ends + s * 2), start = buf.readUInt16BE(starts + s * 2);
    const delta = buf.readInt16BE(deltas + s * 2), rangeAt = ranges + s * 2;
    const range = buf.readUInt16BE(rangeAt);
    for (let c = start; c <= end && c !== 0xffff; c++) {
      let glyph;
      if (range === 0) glyph = (c + delta) & 0xffff;
      else {
        const at = rangeAt + range + (c - start) * 2;
        glyph = buf.readUInt16BE(at);
        if (glyph !== 0) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph !== 0) points.add(c);
    }
  }
  return points;
}

export function readFontCodePoints(file) {
  return fontCodePoints(fs.readFileSync(file));
}
