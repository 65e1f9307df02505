#!/usr/bin/env python3
"""Cases for scripts/contrast: small pictures written here, with their texts records, measured
with the pure-Python PNG reader and (when it is there) with ImageMagick.

    contrast_test.py PATH_TO_SCRIPT
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SCRIPT = sys.argv[1]


def write_png(path, width, height, pixel, filters=(0, 1, 2, 3, 4)):
    """An RGBA PNG whose rows use each filter in turn, so the reader's every filter is tried."""
    rows = []
    prev = bytearray(width * 4)
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(pixel(x, y)) + b"\xff"
        kind = filters[y % len(filters)]
        out = bytearray(len(line))
        for i, v in enumerate(line):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            up_left = prev[i - 4] if i >= 4 else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = left
            elif kind == 2:
                pred = up
            elif kind == 3:
                pred = (left + up) >> 1
            else:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
            out[i] = (v - pred) & 0xFF
        rows.append(bytes([kind]) + bytes(out))
        prev = line

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def glyphs(x0, y0, w, h, ink, paper):
    """A box with a crude letter in it: vertical strokes of ink on paper, anti-aliased edges."""
    def pixel(x, y):
        if not (x0 <= x < x0 + w and y0 <= y < y0 + h):
            return None
        col = (x - x0) % 6
        if col in (0, 1):
            return ink
        if col == 2:
            return tuple((a + b) // 2 for a, b in zip(ink, paper))
        return paper
    return pixel


FAILURES = []


def check(what, cond, detail=""):
    if not cond:
        FAILURES.append("%s %s" % (what, detail))


def run(args, env_extra=None):
    env = dict(os.environ)
    env.update(env_extra or {})
    r = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True, text=True, env=env)
    return r.returncode, r.stdout, r.stderr


def scene(d):
    """One 90 x 50 picture: dark ink on white (passes), light grey on white (fails), a pale text
    under a dimming (covered), a half see-through dark text (fails), a text on a two-tone box."""
    white, ink, grey = (255, 255, 255), (0x3B, 0x2E, 0x6E), (0xAA, 0xAA, 0xAA)
    dark_half = (0x80, 0x80, 0x80)  # black at alpha 0.5 over white
    boxes = [
        glyphs(0, 0, 18, 10, ink, white),
        glyphs(30, 0, 18, 10, grey, white),
        glyphs(60, 0, 18, 10, grey, white),
        glyphs(0, 30, 18, 10, dark_half, white),
    ]

    def pixel(x, y):
        for b in boxes:
            p = b(x, y)
            if p is not None:
                return p
        # A box half on pale khaki, half on a mid blue: white text reads on the blue only.
        # (The margin measured around it is white on one side and blue on the other.)
        if 30 <= x < 48 and 30 <= y < 40:
            return (0xF0, 0xE6, 0x8C) if x < 39 else (0x1F, 0x6F, 0xB2)
        if 70 <= x < 72 and 30 <= y < 40:
            return ink  # an I: its box is all glyph, what it stands on lies just outside
        if 48 <= x < 52 and 27 <= y < 43:
            return (0x1F, 0x6F, 0xB2)
        return white
    write_png(os.path.join(d, "shot.png"), 90, 50, pixel)
    record = {"width": 60, "height": 40, "texts": [
        {"text": "Ink", "rect": [0, 0, 18, 10], "colour": "#3b2e6e", "alpha": 1, "covered": False},
        {"text": "Pale \"one\"", "rect": [30, 0, 18, 10], "colour": "#aaaaaa", "alpha": 1,
         "covered": False},
        {"text": "Behind", "rect": [60, 0, 18, 10], "colour": "#aaaaaa", "alpha": 1,
         "covered": True},
        {"text": "Half", "rect": [0, 30, 18, 10], "colour": "#000000", "alpha": 0.5,
         "covered": False},
        {"text": "Split", "rect": [30, 30, 18, 10], "colour": "#ffffff", "alpha": 1,
         "covered": False},
        {"text": "I", "rect": [70, 30, 2, 10], "colour": "#3b2e6e", "alpha": 1, "covered": False},
        {"text": "Outside", "rect": [100, 100, 10, 10], "colour": "#ffffff", "alpha": 1,
         "covered": False},
    ]}
    with open(os.path.join(d, "shot.texts.json"), "w") as f:
        json.dump(record, f)


def main():
    readers = [{"CONTRAST_PURE_PYTHON": "1"}]
    if shutil.which("convert"):
        readers.append({"CONTRAST_PURE_PYTHON": ""})
    for env in readers:
        label = "pure python" if env["CONTRAST_PURE_PYTHON"] else "imagemagick"
        with tempfile.TemporaryDirectory() as d:
            scene(d)
            code, out, err = run([d], env)
            check(label + ": exit 1 with texts below", code == 1, "got %d %s" % (code, err))
            lines = out.splitlines()
            shot = os.path.join(d, "shot.png")
            check(label + ": pale text named with box, colours, ratio",
                  '%s: [30,0,18,10] "Pale \\"one\\"" #aaaaaa on #ffffff 2.32:1' % shot in lines,
                  out)
            check(label + ": see-through text measured as shown",
                  '%s: [0,30,18,10] "Half" #808080 on #ffffff 3.98:1' % shot in lines, out)
            check(label + ": the worst of a two-tone background",
                  '%s: [30,30,18,10] "Split" #ffffff on #f0e68c 1.28:1' % shot in lines, out)
            check(label + ": good and covered texts are not listed",
                  not any('"Ink"' in l or '"Behind"' in l or '"Outside"' in l or '"I"' in l
                          for l in lines),
                  out)
            check(label + ": summary",
                  "contrast: 5 texts in 1 pictures, 3 below 4.5:1 (1 covered, not measured)"
                  in lines, out)
            code, out, _ = run(["--min", "2", d], env)
            check(label + ": a lower minimum", code == 1 and "1 below 2.0:1" in out, out)

    with tempfile.TemporaryDirectory() as d:
        write_png(os.path.join(d, "bare.png"), 4, 4, lambda x, y: (0, 0, 0))
        code, out, err = run([d])
        check("no record: not an error by default", code == 0, "%d %s %s" % (code, out, err))
        check("no record: said", "no texts record" in err, err)
        code, _, _ = run(["--require-texts", d])
        check("no record: exit 2 when required", code == 2, str(code))
    with tempfile.TemporaryDirectory() as d:
        code, _, _ = run(["--require-texts", d])
        check("no picture: exit 2 when required", code == 2, str(code))
        with open(os.path.join(d, "torn.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\nrubbish")
        with open(os.path.join(d, "torn.texts.json"), "w") as f:
            f.write('{"texts": []}')
        code, _, err = run([d], {"CONTRAST_PURE_PYTHON": "1"})
        check("torn picture: exit 2", code == 2 and "cannot be measured" in err, err)
        write_png(os.path.join(d, "torn.png"), 4, 4, lambda x, y: (0, 0, 0))
        with open(os.path.join(d, "torn.texts.json"), "w") as f:
            f.write('{"texts": [{"rect": [0, 0]}]}')
        code, _, err = run([d], {"CONTRAST_PURE_PYTHON": "1"})
        check("bad record: exit 2", code == 2 and "cannot be measured" in err, err)

    for f in FAILURES:
        print("FAIL:", f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
