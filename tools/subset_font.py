#!/usr/bin/python3
"""Writes assets/fonts/DroidSansFallbackSubset.ttf: the CJK fallback font cut down to what the game shows.

The game draws Latin with DejaVu Sans and falls back to Droid Sans Fallback (Debian's
fonts-droid-fallback, Apache 2.0) for every character DejaVu lacks. The whole fallback font is 4 MB;
a browser build downloads what it ships, so this keeps only:

- every character DejaVu lacks in the game's own texts: the strings of scenes/*.json, the literals
  of src/ and the desktop host's answers in scenarios/*.json;
- CJK punctuation and the full-width forms;
- the 3755 common hanzi of GB 2312 level 1, which the host's own texts (native-ad titles, the
  privacy policy) are most likely to need.

Run with Debian's python3 (fontTools from python3-fonttools): `/usr/bin/python3 tools/subset_font.py
[OUT]`. Without hinting, glyph names or a new timestamp, the same inputs give the same bytes; the
build tests check that the shipped file is what this writes.
"""

import glob
import io
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FALLBACK = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
PRIMARY = os.path.join(ROOT, "assets", "fonts", "DejaVuSans.ttf")
OUT = os.path.join(ROOT, "assets", "fonts", "DroidSansFallbackSubset.ttf")


def json_strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from json_strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from json_strings(v)


def game_characters():
    chars = set()
    for path in sorted(glob.glob(os.path.join(ROOT, "scenes", "*.json")) +
                       glob.glob(os.path.join(ROOT, "scenarios", "*.json"))):
        with open(path, encoding="utf-8") as f:
            for s in json_strings(json.load(f)):
                chars.update(s)
    # Source files are English but for their literals, so every non-ASCII character is a shown text
    # or a log line; both may as well draw.
    for path in sorted(glob.glob(os.path.join(ROOT, "src", "**", "*.*"), recursive=True)):
        if path.endswith((".cpp", ".h")):
            with open(path, encoding="utf-8") as f:
                chars.update(c for c in f.read() if ord(c) > 0x7F)
    return chars


def common_hanzi():
    chars = set()
    for hi in range(0xB0, 0xD8):  # GB 2312 level 1: rows 16 to 55
        for lo in range(0xA1, 0xFF):
            try:
                chars.add(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass  # row 55 ends early
    return chars


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    wanted = game_characters() | common_hanzi()
    wanted |= {chr(c) for c in range(0x3000, 0x3040)} | {chr(c) for c in range(0xFF01, 0xFF5F)}
    primary = TTFont(PRIMARY).getBestCmap()
    fallback = TTFont(FALLBACK, recalcTimestamp=False)
    has = fallback.getBestCmap()
    codepoints = sorted(ord(c) for c in wanted if ord(c) not in primary and ord(c) in has)

    options = subset.Options()
    options.hinting = False
    options.glyph_names = False
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(fallback)
    data = io.BytesIO()
    fallback.save(data)
    with open(out, "wb") as f:
        f.write(data.getvalue())
    print(f"{out}: {len(codepoints)} characters, {len(data.getvalue())} bytes")


if __name__ == "__main__":
    main()
