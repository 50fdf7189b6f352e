#!/usr/bin/env python3
"""Checks the smoke test's screenshots: each is not blank, the hub and the drive differ, the drive
moved, and every button of the hub stands out from what is round it.

Usage: check_screens.py HUB.png DRIVE_START.png DRIVE_LATER.png
Each PNG has its FILE.ui.json beside it (the buttons' rects, written by busgame with the shot)."""
import json
import struct
import sys
import zlib


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: what busgame writes. Returns (w, h, rows of RGB)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(f"{path}: only 8-bit RGB(A) PNGs are read here")
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


def stats(rows, x0, y0, x1, y1, step=2):
    px = [rows[y][x] for y in range(max(y0, 0), min(y1, len(rows)), step)
          for x in range(max(x0, 0), min(x1, len(rows[0])), step)]
    if not px:
        return (0, 0, 0), 0
    mean = tuple(sum(p[i] for p in px) / len(px) for i in range(3))
    lum = [0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2] for p in px]
    m = sum(lum) / len(lum)
    return mean, (sum((v - m) ** 2 for v in lum) / len(lum)) ** 0.5


def difference(a, b):
    (w, h, ra), (_, _, rb) = a, b
    total = n = 0
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            total += sum(abs(ra[y][x][i] - rb[y][x][i]) for i in range(3)) / 3
            n += 1
    return total / n


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    names = sys.argv[1:]
    shots = [read_png(n) for n in names]
    failures = []
    for name, (w, h, rows) in zip(names, shots):
        _, spread = stats(rows, 0, 0, w, h, 4)
        print(f"{name}: {w}x{h}, brightness spread {spread:.1f}")
        if spread < 8:
            failures.append(f"{name} is blank (brightness spread {spread:.1f})")
    d = difference(shots[0], shots[1])
    print(f"hub vs drive: mean difference {d:.1f}")
    if d < 10:
        failures.append(f"the hub and the drive look alike (mean difference {d:.1f})")
    moved = difference(shots[1], shots[2])
    print(f"drive start vs later: mean difference {moved:.1f}")
    if moved < 2:
        failures.append(f"nothing moved while driving (mean difference {moved:.1f})")
    ui = json.load(open(names[0] + ".ui.json"))
    w, h, rows = shots[0]
    if not ui["buttons"]:
        failures.append(f"{names[0]}: no buttons on screen")
    for b in ui["buttons"]:
        x, y, bw, bh = b["x"], b["y"], b["w"], b["h"]
        inner, inner_spread = stats(rows, x + 3, y + 3, x + bw - 3, y + bh - 3)
        ring = 12
        around = [stats(rows, x - ring, y - ring, x + bw + ring, y - 2)[0],
                  stats(rows, x - ring, y + bh + 2, x + bw + ring, y + bh + ring)[0],
                  stats(rows, x - ring, y, x - 2, y + bh)[0],
                  stats(rows, x + bw + 2, y, x + bw + ring, y + bh)[0]]
        contrast = max(sum(abs(inner[i] - o[i]) for i in range(3)) / 3 for o in around)
        print(f"  {b['path']}: contrast {contrast:.1f}, detail {inner_spread:.1f}")
        if contrast < 6 and inner_spread < 12:
            failures.append(f"button {b['path']} does not stand out from the background")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
