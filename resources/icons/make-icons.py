#!/usr/bin/env python3
"""Draws the program's icon and writes it beside this script: lirnato.svg, and lirnato-<size>.png
at the desktop's icon sizes (16 to 256 pixels), rendered from the SVG with rsvg-convert
(librsvg2-bin). The program compiles the PNGs in as its window icon; the package installs the SVG
and the PNGs into the hicolor icon theme.

    python3 resources/icons/make-icons.py            # writes the files here
    python3 resources/icons/make-icons.py --out DIR  # writes them into DIR (for the check that
                                                     # the committed files are the script's)

The drawing is the splash's in small: a navy tile, a price line rising to a new high that
flashes, the volume below. Coordinates are fixed, so the SVG comes out the same bytes each run.
"""

import argparse
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [16, 22, 24, 32, 48, 64, 96, 128, 256]

# The program's colours, brighter green for the dark tile.
NAVY = "#1e3a6e"
BLUE = "#3c6eb4"
LIGHT_BLUE = "#d6e4f4"
GREEN = "#5bd46e"
LIGHT_GREEN = "#d2eed6"
WHITE = "#ffffff"

# The price walk, left to right, on a 256-unit canvas.
WALK = [(52, 178), (84, 146), (110, 160), (144, 114), (170, 128), (202, 76)]
# Volume bars under it: x and height.
VOLUME = [(60, 14), (84, 22), (108, 12), (132, 26), (156, 16), (180, 30)]


def svg():
    line = " ".join(f"{x},{y}" for x, y in WALK)
    area = f"{WALK[0][0]},196 {line} {WALK[-1][0]},196"
    bars = "\n".join(
        f'  <rect x="{x}" y="{212 - h}" width="16" height="{h}" rx="3" fill="{LIGHT_BLUE}" '
        f'fill-opacity="0.55"/>' for x, h in VOLUME)
    grid = "\n".join(
        f'  <line x1="40" y1="{y}" x2="216" y2="{y}" stroke="{WHITE}" stroke-opacity="0.14" '
        f'stroke-width="3"/>' for y in (84, 124, 164))
    last_x, last_y = WALK[-1]
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Lirnato's icon, written by resources/icons/make-icons.py: run it again instead of editing. -->
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{BLUE}"/>
      <stop offset="1" stop-color="{NAVY}"/>
    </linearGradient>
  </defs>
  <rect x="16" y="16" width="224" height="224" rx="44" fill="url(#tile)"/>
{grid}
{bars}
  <polygon points="{area}" fill="{LIGHT_GREEN}" fill-opacity="0.28"/>
  <polyline points="{line}" fill="none" stroke="{GREEN}" stroke-width="16"
            stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="{last_x}" cy="{last_y}" r="17" fill="{WHITE}" stroke="{GREEN}" stroke-width="8"/>
</svg>
"""


def main():
    parser = argparse.ArgumentParser(description="Draws the program's icon.")
    parser.add_argument("--out", default=HERE, help="the folder to write into")
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, "lirnato.svg")
    with open(source, "w", encoding="utf-8") as f:
        f.write(svg())
    for size in SIZES:
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                        "--output", os.path.join(out, f"lirnato-{size}.png"), source],
                       check=True)


if __name__ == "__main__":
    main()
