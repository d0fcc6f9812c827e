#!/usr/bin/env python3
"""Draws the pictures of the hinged and sliding system pages: the placement
glyphs, the offset diagrams, the lock and latch diagrams, the sliding system
sections, the plank kinds and the rail cut. Plain line drawings, written as
PNG files into app/resources/DoorsRails (run from the repository root, or give
the output folder as the argument). Only the standard library is used."""

import math
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255)
INK = (48, 48, 48)
DOOR = (214, 230, 246)
BOARD = (234, 218, 186)
NICHE = (150, 150, 150)
FIT = (192, 48, 48)
DIM = (32, 96, 192)
ROLLER = (90, 90, 90)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[WHITE] * w for _ in range(h)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(int(min(y0, y1)), int(max(y0, y1)) + 1):
            for x in range(int(min(x0, x1)), int(max(x0, x1)) + 1):
                self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1, dash=0):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        r = (width - 1) / 2.0
        for i in range(n + 1):
            if dash and (i // dash) % 2:
                continue
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            if width <= 1:
                self.dot(x, y, c)
            else:
                self.fill(x - r, y - r, x + r, y + r, c)

    def rect(self, x0, y0, x1, y1, c, width=1, fill=None, dash=0):
        if fill:
            self.fill(x0, y0, x1, y1, fill)
        self.line(x0, y0, x1, y0, c, width, dash)
        self.line(x1, y0, x1, y1, c, width, dash)
        self.line(x1, y1, x0, y1, c, width, dash)
        self.line(x0, y1, x0, y0, c, width, dash)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if fill and d <= r - 0.5:
                    self.dot(x, y, fill)
                elif abs(d - r) < 0.7:
                    self.dot(x, y, c)

    def arrow(self, x0, y0, x1, y1, c=DIM):
        """A dimension line with heads at both ends."""
        self.line(x0, y0, x1, y1, c)
        a = math.atan2(y1 - y0, x1 - x0)
        for (px, py, s) in ((x0, y0, 1), (x1, y1, -1)):
            for da in (0.45, -0.45):
                self.line(px, py, px + s * 7 * math.cos(a + da), py + s * 7 * math.sin(a + da), c)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Hinged doors


def glyph(kind):
    """Top view of a niche: two side boards and the door in front of them."""
    c = Canvas(44, 32)
    c.rect(4, 6, 10, 28, INK, fill=BOARD)
    c.rect(34, 6, 40, 28, INK, fill=BOARD)
    if kind == "AddSide":
        c.rect(4, 2, 40, 5, INK, fill=DOOR)
    elif kind == "AddCenter":
        c.rect(7, 2, 37, 5, INK, fill=DOOR)
    else:
        c.rect(12, 6, 32, 9, INK, fill=DOOR)
    return c


def hinges(c, x0, y0, x1, y1, side):
    """Hinge cups along one edge of a door."""
    if side in ("left", "right"):
        x = x0 + 8 if side == "left" else x1 - 8
        for t in (0.15, 0.85):
            c.circle(x, y0 + (y1 - y0) * t, 4, FIT, fill=FIT)
    else:
        y = y0 + 8 if side == "top" else y1 - 8
        for t in (0.15, 0.85):
            c.circle(x0 + (x1 - x0) * t, y, 4, FIT, fill=FIT)


def offsets(layout):
    """Front view of the niche (dashed) and the door(s) with their offsets."""
    c = Canvas(180, 180)
    c.rect(20, 20, 160, 160, NICHE, dash=4)
    L, T, R, B = 34, 34, 146, 146
    if layout in ("V", "V_Right", "H", "H_Bottom"):
        c.rect(L, T, R, B, INK, 2, DOOR)
        side = {"V": "left", "V_Right": "right", "H": "top", "H_Bottom": "bottom"}[layout]
        hinges(c, L, T, R, B, side)
    elif layout == "V-Double":
        c.rect(L, T, 88, B, INK, 2, DOOR)
        c.rect(92, T, R, B, INK, 2, DOOR)
        hinges(c, L, T, 88, B, "left")
        hinges(c, 92, T, R, B, "right")
        c.arrow(86, 90, 94, 90)
    else:
        c.rect(L, T, R, 88, INK, 2, DOOR)
        c.rect(L, 92, R, B, INK, 2, DOOR)
        hinges(c, L, T, R, 88, "top")
        hinges(c, L, 92, R, B, "bottom")
        c.arrow(90, 86, 90, 94)
    # The offsets the page asks for: all edges without hinges.
    if layout in ("V", "V_Right", "V-Double"):
        c.arrow(90, 20, 90, T)
        c.arrow(90, B, 90, 160)
    if layout in ("H", "H_Bottom", "H-Double"):
        c.arrow(20, 90, L, 90)
        c.arrow(R, 90, 160, 90)
    if layout == "V":
        c.arrow(R, 90, 160, 90)
    if layout == "V_Right":
        c.arrow(20, 90, L, 90)
    if layout == "H":
        c.arrow(90, B, 90, 160)
    if layout == "H_Bottom":
        c.arrow(90, 20, 90, T)
    return c


def castle(horiz, place, offset):
    """Front view of a door with its hinges and the lock on one edge."""
    c = Canvas(150, 150)
    L, T, R, B = 25, 20, 125, 130
    c.rect(L, T, R, B, INK, 2, DOOR)
    hinges(c, L, T, R, B, "top" if horiz else "left")
    # The lock: a small body at the middle (or at X from the corner) of its edge.
    edges = {
        (False, "Top"): "top", (False, "Bottom"): "bottom", (False, "Right"): "right",
        (True, "Left"): "left", (True, "Right"): "right", (True, "Bottom"): "bottom",
    }
    edge = edges[(horiz, place)]
    if edge in ("top", "bottom"):
        y = T + 6 if edge == "top" else B - 6
        x = L + 34 if offset else (L + R) / 2
        c.rect(x - 7, y - 4, x + 7, y + 4, FIT, fill=FIT)
        if offset:
            yd = y + 14 if edge == "top" else y - 14
            c.line(x, y, x, yd, DIM)
            c.arrow(L, yd, x, yd)
        else:
            c.line(x, T - 6, x, B + 6, DIM, dash=3)
    else:
        x = L + 6 if edge == "left" else R - 6
        y = T + 34 if offset else (T + B) / 2
        c.rect(x - 4, y - 7, x + 4, y + 7, FIT, fill=FIT)
        if offset:
            xd = x + 14 if edge == "left" else x - 14
            c.line(x, y, xd, y, DIM)
            c.arrow(xd, T, xd, y)
        else:
            c.line(L - 6, y, R + 6, y, DIM, dash=3)
    return c


def castle_depth():
    """Section of the door edge: the lock set back Z (at least Z min) from the plate."""
    c = Canvas(150, 110)
    c.rect(20, 30, 130, 48, INK, 2, DOOR)
    c.rect(70, 20, 84, 48, FIT, fill=FIT)
    c.rect(66, 14, 88, 20, INK, fill=BOARD)
    c.arrow(20, 70, 77, 70)
    c.line(77, 48, 77, 74, DIM)
    c.arrow(20, 92, 50, 92)
    c.line(50, 48, 50, 96, DIM, dash=3)
    return c


def latch():
    """Two doors of a pair; the latch bolt at the end of the meeting edge, X from the edge."""
    c = Canvas(150, 150)
    c.rect(20, 20, 73, 130, INK, 2, DOOR)
    c.rect(77, 20, 130, 130, INK, 2, DOOR)
    c.rect(62, 26, 70, 42, FIT, fill=FIT)
    c.rect(62, 108, 70, 124, FIT, fill=FIT)
    c.arrow(40, 20, 40, 34)
    c.line(40, 34, 62, 34, DIM, dash=3)
    return c


# ---------------------------------------------------------------------------
# Sliding doors


def kupe(two_rails, top_up, bottom_up):
    """Side section of the opening: the top and bottom boards, each rail on
    the upper (up) or lower face of its board, and the doors between them; a
    door passes through its board where the rail is on the far face."""
    c = Canvas(200, 200)
    c.rect(30, 50, 170, 62, INK, fill=BOARD)      # top board
    c.rect(30, 138, 170, 150, INK, fill=BOARD)    # bottom board
    planes = [118, 82] if two_rails else [100]
    for x in planes:
        ty0, ty1 = (38, 49) if top_up else (63, 74)
        by0, by1 = (126, 137) if bottom_up else (151, 162)
        c.rect(x - 12, ty0, x + 12, ty1, INK, fill=(200, 200, 200))
        c.rect(x - 12, by0, x + 12, by1, INK, fill=(200, 200, 200))
        dy0, dy1 = ty1 - 4, by0 + 4
        if top_up:
            c.fill(x - 6, 50, x + 6, 62, WHITE)
            c.line(x - 6, 50, x - 6, 62, INK)
            c.line(x + 6, 50, x + 6, 62, INK)
        if not bottom_up:
            c.fill(x - 6, 138, x + 6, 150, WHITE)
            c.line(x - 6, 138, x - 6, 150, INK)
            c.line(x + 6, 138, x + 6, 150, INK)
        c.rect(x - 4, dy0, x + 4, dy1, INK, 1, DOOR)
    return c


def plank(insert):
    """Front edge of the top board with the decorative plank, H below it."""
    c = Canvas(130, 90)
    c.rect(10, 10, 120, 26, INK, fill=BOARD)
    if insert:
        c.rect(30, 26, 100, 46, INK, 2, DOOR)
    else:
        c.rect(6, 20, 124, 40, INK, 2, DOOR)
    c.rect(20, 54, 110, 84, INK, 1, (240, 240, 240))
    c.arrow(60, 46 if insert else 40, 60, 54)
    return c


def rails_cut(angle):
    """Top view of a rail end at a side board (straight or angled side), cut Z short of it."""
    c = Canvas(130, 90)
    if angle:
        for i in range(0, 40):
            c.line(10 + i * 0.5, 10 + i * 2, 30 + i * 0.5, 10 + i * 2, INK if i in (0, 39) else BOARD)
        c.line(10, 10, 30, 88, INK, 2)
        c.rect(40, 40, 120, 52, INK, fill=(200, 200, 200))
        c.arrow(20 + 7, 46, 40, 46)
    else:
        c.rect(10, 10, 26, 85, INK, fill=BOARD)
        c.rect(40, 40, 120, 52, INK, fill=(200, 200, 200))
        c.arrow(26, 46, 40, 46)
    return c


def pictures():
    yield "RailOpenSetupAddSide", glyph("AddSide")
    yield "RailOpenSetupAddCenter", glyph("AddCenter")
    yield "RailOpenSetupInside", glyph("Inside")
    for layout, name in (("V", "V"), ("V_Right", "V_Right"), ("H", "H"), ("H_Bottom", "H_Bottom"),
                         ("V-Double", "VDouble"), ("H-Double", "HDouble")):
        yield "RailOpenOffset" + name, offsets(layout)
    for horiz, places in ((False, ("Top", "Bottom", "Right")), (True, ("Left", "Right", "Bottom"))):
        for place in places:
            for offset in (True, False):
                name = "CastleDoor" + ("Horiz" if horiz else "Vert") + place + ("Offset" if offset else "Center")
                yield name, castle(horiz, place, offset)
    yield "CastleDoorDepth", castle_depth()
    yield "CastleLockDoor", latch()
    for two in (False, True):
        for top in (True, False):
            for bottom in (True, False):
                name = "Kupe" + ("TwoDoor" if two else "OneDoor") + ("V" if top else "N") + ("V" if bottom else "N")
                yield name, kupe(two, top, bottom)
    yield "DecorativePanelInsert", plank(True)
    yield "DecorativePanelAddon", plank(False)
    yield "KupeRailsCutSide", rails_cut(False)
    yield "KupeRailsCutAngle", rails_cut(True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("app", "resources", "DoorsRails")
    os.makedirs(out, exist_ok=True)
    for name, canvas in pictures():
        canvas.png(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
