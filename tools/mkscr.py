#!/usr/bin/env python3
"""mkscr: build a screen file (.SCR) from a readable text form, or show one as text.

Usage:
  mkscr.py SOURCE OUTPUT.SCR      build OUTPUT.SCR from the text form SOURCE
  mkscr.py --show FILE.SCR        print FILE.SCR in the text form (builds back to the same bytes)

The text form, one item per line (UTF-8):
  # ...            a comment (also any empty line)
  default HH       attribute (two hex digits) of every cell no colour row sets; 07 when not given
  border HH        the screen's border colour, stored where the generator looks for it; 00 when not given
  colour C HH      in colour rows the character C stands for attribute HH (C: any character but a blank)
  |TEXT            the next screen row (rows 1 to 24 in order): the characters after "|", at most 80;
                   shorter rows are padded with blanks. Characters are mapped to code page 437 as the
                   PC shows them (box lines, shades, the glyphs of 01h-1Fh such as the arrows).
  :CODES           optional, right after a "|" row: its colours, one code per cell; a blank or a missing
                   code leaves the default attribute
Rows not given are blank in the default attribute.

The file written is a screen image as the screen designer leaves it: the byte FDh, three 16-bit
little-endian words (segment B000h, offset 0, length 3840), rows 1 to 24 as character/attribute
cells, then zeros up to 31 records of 128 bytes, with the border colour at offset 3952.
"""
import sys

ROWS, COLS = 24, 80
IMAGE = ROWS * COLS * 2
HEADER = bytes([0xFD, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x0F])  # FDh, B000h, 0, 3840
FILE_SIZE = 31 * 128
BORDER_OFFSET = 3952

# The PC's glyphs for the control codes; the rest comes from Python's cp437 codec.
LOW_GLYPHS = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
TO_CP437 = {ch: i for i, ch in enumerate(LOW_GLYPHS) if i}
TO_CP437["⌂"] = 0x7F
TO_CP437["\u00a0"] = 0xFF
FROM_CP437 = {v: k for k, v in TO_CP437.items()}


class SourceError(Exception):
    pass


def to_cp437(ch: str, where: str) -> int:
    if ch in TO_CP437:
        return TO_CP437[ch]
    if ch == "\t" or ch < " ":
        raise SourceError(f"{where}: control character {ord(ch):#04x} in a screen row (write the glyph)")
    try:
        code = ch.encode("cp437")[0]
    except UnicodeEncodeError:
        raise SourceError(f"{where}: character {ch!r} has no code page 437 form") from None
    if code < 0x20 or code == 0x7F:
        raise SourceError(f"{where}: character {ch!r} is not a screen glyph")
    return code


def from_cp437(code: int) -> str:
    if code == 0:
        return " "
    if code in FROM_CP437:
        return FROM_CP437[code]
    return bytes([code]).decode("cp437")


def hex_byte(text: str, where: str) -> int:
    if len(text) != 2 or any(c not in "0123456789abcdefABCDEF" for c in text):
        raise SourceError(f"{where}: {text!r} is not two hex digits")
    return int(text, 16)


def build(source: str) -> bytes:
    """The screen file for the text form `source`; SourceError names the first fault."""
    default, border = 0x07, 0x00
    legend = {}
    rows = []          # (text, codes or None, line number)
    for number, line in enumerate(source.splitlines(), 1):
        where = f"line {number}"
        if line.startswith("|"):
            text = line[1:]
            if len(text) > COLS:
                raise SourceError(f"{where}: screen row of {len(text)} characters (at most {COLS})")
            if len(rows) == ROWS:
                raise SourceError(f"{where}: more than {ROWS} screen rows")
            rows.append([text, None, number])
        elif line.startswith(":"):
            codes = line[1:]
            if not rows or rows[-1][2] != number - 1:
                raise SourceError(f"{where}: colour row without the screen row right before it")
            if len(codes) > COLS:
                raise SourceError(f"{where}: colour row of {len(codes)} codes (at most {COLS})")
            rows[-1][1] = codes
        elif not line.strip() or line.lstrip().startswith("#"):
            continue
        else:
            words = line.split()
            if words[0] == "default" and len(words) == 2:
                default = hex_byte(words[1], where)
            elif words[0] == "border" and len(words) == 2:
                border = hex_byte(words[1], where)
            elif words[0] == "colour" and len(words) == 3 and len(words[1]) == 1:
                legend[words[1]] = hex_byte(words[2], where)
            else:
                raise SourceError(f"{where}: not understood: {line.strip()!r}")
    cells = bytearray()
    for r in range(ROWS):
        text, codes, number = rows[r] if r < len(rows) else ("", None, 0)
        codes = codes or ""
        for c in range(COLS):
            where = f"line {number}, column {c + 1}"
            ch = to_cp437(text[c], where) if c < len(text) else 0x20
            code = codes[c] if c < len(codes) else " "
            if code == " ":
                attr = default
            elif code in legend:
                attr = legend[code]
            else:
                raise SourceError(f"line {number + 1}, column {c + 1}: colour code {code!r} has no colour line")
            cells += bytes([ch, attr])
    data = bytearray(HEADER + cells)
    data += bytes(FILE_SIZE - len(data))
    data[BORDER_OFFSET] = border
    return bytes(data)


def show(data: bytes) -> str:
    """The text form of a screen file (short files read as far as they go)."""
    if len(data) < len(HEADER) or data[0] != 0xFD:
        raise SourceError("not a screen file (no FDh header)")
    cells = data[len(HEADER):len(HEADER) + IMAGE]
    cells += bytes(IMAGE - len(cells))
    attrs = [cells[i + 1] for i in range(0, IMAGE, 2)]
    default = max(set(attrs), key=attrs.count)
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    legend = {}
    for a in attrs:
        if a != default and a not in legend:
            if len(legend) == len(alphabet):
                raise SourceError("more colours than the text form has codes")
            legend[a] = alphabet[len(legend)]
    border = data[BORDER_OFFSET] if len(data) > BORDER_OFFSET else 0
    out = [f"default {default:02X}", f"border {border:02X}"]
    out += [f"colour {code} {a:02X}" for a, code in legend.items()]
    rows = []
    for r in range(ROWS):
        row = cells[r * COLS * 2:(r + 1) * COLS * 2]
        text = "".join(from_cp437(row[i]) for i in range(0, len(row), 2))
        codes = "".join(legend.get(row[i + 1], " ") for i in range(0, len(row), 2))
        rows.append((text.rstrip(" "), codes.rstrip(" ")))
    while rows and rows[-1] == ("", ""):
        rows.pop()
    for text, codes in rows:
        out.append("|" + text)
        if codes:
            out.append(":" + codes)
    return "\n".join(out) + "\n"


def main(argv) -> int:
    try:
        if len(argv) == 3 and argv[1] == "--show":
            with open(argv[2], "rb") as f:
                sys.stdout.write(show(f.read()))
            return 0
        if len(argv) == 3 and not argv[1].startswith("-"):
            with open(argv[1], encoding="utf-8-sig") as f:
                data = build(f.read())
            with open(argv[2], "wb") as f:
                f.write(data)
            return 0
    except SourceError as e:
        print(f"mkscr: {argv[-1] if argv[1] == '--show' else argv[1]}: {e}", file=sys.stderr)
        return 1
    except (OSError, UnicodeDecodeError) as e:
        print(f"mkscr: {e}", file=sys.stderr)
        return 1
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
