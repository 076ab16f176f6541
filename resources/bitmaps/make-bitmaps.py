#!/usr/bin/env python3
"""Draws the program's bitmaps and writes them as BMP files beside this script, then writes
resources/Bitmaps.cpp, which embeds the same bytes so that the program needs no files at run time.

    python3 resources/bitmaps/make-bitmaps.py

Standard library only. The pictures are drawn from code (no randomness: the chart's walk is a
fixed sequence), so running the script again gives the same bytes. The files use several depths on
purpose, so the program's loader reads each kind it is given:
  splash.bmp        113  232 x 225   4 bits, palettized (16 colours), bottom-up
  logo.bmp          127   79 x 12    8 bits, palettized, bottom-up
  trend-down.bmp    128    9 x 8    32 bits, bottom-up
  trend-up.bmp      129    9 x 8    24 bits, bottom-up
  trend-stable.bmp  130    9 x 8     4 bits, palettized, rows stored top-down
  trend-blank.bmp   131    9 x 8     1 bit, palettized, bottom-up
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(os.path.dirname(HERE), "Bitmaps.cpp")

WHITE = (255, 255, 255)
NAVY = (30, 58, 110)
BLUE = (60, 110, 180)
LIGHT_BLUE = (214, 228, 244)
GRID = (220, 224, 230)
GREEN = (40, 160, 64)
LIGHT_GREEN = (210, 238, 214)
RED = (208, 48, 48)
GREY = (144, 144, 144)
DARK_GREY = (96, 96, 96)

# 5 x 7 glyphs for the letters of the name.
GLYPHS = {
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "i": ["..X..", ".....", ".XX..", "..X..", "..X..", "..X..", ".XXX."],
    "r": [".....", ".....", "X.XX.", "XX..X", "X....", "X....", "X...."],
    "n": [".....", ".....", "X.XX.", "XX..X", "X...X", "X...X", "X...X"],
    "a": [".....", ".....", ".XXX.", "....X", ".XXXX", "X...X", ".XXXX"],
    "t": [".X...", ".X...", "XXXX.", ".X...", ".X...", ".X..X", "..XX."],
    "o": [".....", ".....", ".XXX.", "X...X", "X...X", "X...X", ".XXX."],
}


class Canvas:
    """Width x height colours, row 0 at the top."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.rows = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.rows[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, thick=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            x = x0 + (x1 - x0) * s // steps
            y = y0 + (y1 - y0) * s // steps
            for d in range(thick):
                self.put(x, y + d, colour)

    def text(self, x, y, word, colour, scale=1):
        for ch in word:
            for gy, bits in enumerate(GLYPHS[ch]):
                for gx, b in enumerate(bits):
                    if b == "X":
                        self.fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale,
                                  y + (gy + 1) * scale, colour)
            x += 6 * scale

    def colours(self):
        seen = []
        for row in self.rows:
            for c in row:
                if c not in seen:
                    seen.append(c)
        return seen


def text_width(word, scale):
    return (6 * len(word) - 1) * scale


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp(canvas, bits, palette=None, top_down=False):
    """The canvas as a BMP file with a 40-byte information header."""
    w, h = canvas.width, canvas.height
    table = b""
    if bits <= 8:
        palette = list(palette or canvas.colours())
        assert len(palette) <= (1 << bits), "too many colours for the depth"
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    rows = canvas.rows if top_down else list(reversed(canvas.rows))
    data = bytearray()
    for row in rows:
        line = bytearray()
        if bits <= 8:
            acc, n = 0, 0
            for c in row:
                acc = (acc << bits) | palette.index(c)
                n += bits
                if n == 8:
                    line.append(acc)
                    acc, n = 0, 0
            if n:
                line.append(acc << (8 - n))
        elif bits == 24:
            for (r, g, b) in row:
                line += bytes((b, g, r))
        else:
            for (r, g, b) in row:
                line += bytes((b, g, r, 0))
        line += b"\0" * (stride(w, bits) - len(line))
        data += line
    colours_used = len(table) // 4
    info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bits, 0, len(data),
                       2835, 2835, colours_used, 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return head + info + table + bytes(data)


def splash():
    c = Canvas(232, 225, WHITE)
    # The name on a navy band.
    c.fill(0, 0, 232, 56, NAVY)
    c.fill(0, 56, 232, 59, BLUE)
    scale = 4
    c.text((232 - text_width("Lirnato", scale)) // 2, 14, "Lirnato", WHITE, scale)
    # A chart: grid, a price walk with the area below it, volume bars.
    left, top, right, bottom = 16, 72, 216, 170
    for x in range(left, right + 1, 25):
        c.line(x, top, x, bottom, GRID)
    for y in range(top, bottom + 1, 14):
        c.line(left, y, right, y, GRID)
    walk = [0, 3, 1, 5, 9, 7, 12, 10, 15, 14, 19, 17, 22, 26, 23, 28, 32, 29, 35, 38, 36, 42,
            45, 41, 48, 52, 50, 57, 61, 58, 64]
    points = []
    for i, v in enumerate(walk):
        x = left + i * (right - left) // (len(walk) - 1)
        y = bottom - 8 - v
        points.append((x, y))
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for x in range(x0, x1 + 1):
            y = y0 + (y1 - y0) * (x - x0) // max(1, x1 - x0)
            c.fill(x, y + 1, x + 1, bottom, LIGHT_GREEN)
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        c.line(x0, y0, x1, y1, GREEN, thick=2)
    for i, v in enumerate(walk):
        x = left + i * (right - left) // (len(walk) - 1)
        bar = 6 + (v * 7) % 17
        c.fill(x - 2, 190 - bar, x + 3, 190, LIGHT_BLUE if i % 3 else BLUE)
    c.line(left, 190, right, 190, DARK_GREY)
    c.line(left, bottom, right, bottom, DARK_GREY)
    return c


def logo():
    c = Canvas(79, 12, WHITE)
    # A rising chart in a frame, then the name.
    c.fill(2, 1, 14, 11, LIGHT_BLUE)
    c.line(3, 9, 6, 6, GREEN)
    c.line(6, 6, 8, 7, GREEN)
    c.line(8, 7, 12, 2, GREEN)
    c.line(2, 10, 13, 10, NAVY)
    c.text(18, 3, "Lirnato", NAVY)
    return c


def trend(kind):
    c = Canvas(9, 8, WHITE)
    if kind == "up":
        for r in range(5):
            c.fill(4 - r, 1 + r, 5 + r, 2 + r, GREEN)
        c.fill(3, 6, 6, 8, GREEN)
    elif kind == "down":
        for r in range(5):
            c.fill(r, 2 + r, 9 - r, 3 + r, RED)
        c.fill(3, 0, 6, 2, RED)
    elif kind == "stable":
        c.fill(1, 2, 8, 3, GREY)
        c.fill(1, 5, 8, 6, GREY)
    return c


BITMAPS = [
    # id, file, constant, bytes
    (113, "splash.bmp", "kSplash", lambda: bmp(splash(), 4)),
    (127, "logo.bmp", "kLogo", lambda: bmp(logo(), 8)),
    (128, "trend-down.bmp", "kTrendDown", lambda: bmp(trend("down"), 32)),
    (129, "trend-up.bmp", "kTrendUp", lambda: bmp(trend("up"), 24)),
    (130, "trend-stable.bmp", "kTrendStable",
     lambda: bmp(trend("stable"), 4, [WHITE, GREY], top_down=True)),
    (131, "trend-blank.bmp", "kTrendBlank", lambda: bmp(trend("blank"), 1, [WHITE, GREY])),
]


def main():
    out = []
    out.append("// The program's bitmaps, embedded: the bytes of the BMP files in resources/bitmaps/.\n"
               "// Written by resources/bitmaps/make-bitmaps.py; run it again instead of editing.\n"
               "#include \"resources/Bitmaps.h\"\n\nnamespace {\n")
    cases = []
    for ident, name, const, make in BITMAPS:
        data = make()
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        out.append(f"\n// {name}\nconstexpr std::uint8_t {const}[] = {{\n")
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",\n")
        out.append("};\n")
        cases.append(f"        case {ident}:\n            return {const};\n")
    out.append("\n}  // namespace\n\nstd::span<const std::uint8_t> FindBitmapResource("
               "std::uint32_t id) {\n    switch (id) {\n")
    out.extend(cases)
    out.append("        default:\n            return {};\n    }\n}\n")
    with open(SOURCE, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
