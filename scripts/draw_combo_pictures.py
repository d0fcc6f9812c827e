#!/usr/bin/env python3
"""Draws the frame door page's pictures (app/resources/DoorsCombo/*.png).

Plain line drawings: the corner fastener layouts and the glyphs of the
assembly and filling buttons. Needs nothing beyond the standard library; run
it again after a change and commit the pictures:

    scripts/draw_combo_pictures.py app/resources/DoorsCombo
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # samples per pixel side, for smooth edges

INK = (40, 40, 40)
PROFILE = (200, 205, 212)
FILLING = (214, 232, 245)
SCREW = (90, 90, 90)
DIM = (30, 90, 170)


class Canvas:
    def __init__(self, w, h, bg=(255, 255, 255)):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.px = [list(bg) * self.W for _ in range(self.H)]

    def _put(self, x, y, c):
        row = self.px[y]
        row[3 * x:3 * x + 3] = c

    def fill_rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0 * SS)), min(self.H, int(y1 * SS))):
            for x in range(max(0, int(x0 * SS)), min(self.W, int(x1 * SS))):
                self._put(x, y, c)

    def fill_poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys) * SS)), min(self.H, int(max(ys) * SS) + 1)):
            fy = (y + 0.5) / SS
            xs = []
            for i in range(len(pts)):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
                if (ay <= fy < by) or (by <= fy < ay):
                    xs.append(ax + (fy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(max(0, int(a * SS + 0.5)), min(self.W, int(b * SS + 0.5))):
                    self._put(x, y, c)

    def line(self, x0, y0, x1, y1, c=INK, width=1.0):
        r = width / 2
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        for y in range(max(0, int((min(y0, y1) - r) * SS)), min(self.H, int((max(y0, y1) + r) * SS) + 1)):
            fy = (y + 0.5) / SS
            for x in range(max(0, int((min(x0, x1) - r) * SS)), min(self.W, int((max(x0, x1) + r) * SS) + 1)):
                fx = (x + 0.5) / SS
                t = 0 if ll == 0 else max(0, min(1, ((fx - x0) * dx + (fy - y0) * dy) / ll))
                ex, ey = x0 + t * dx - fx, y0 + t * dy - fy
                if ex * ex + ey * ey <= r * r:
                    self._put(x, y, c)

    def dashed(self, x0, y0, x1, y1, c=INK, width=1.0, dash=4.0, gap=3.0):
        length = math.hypot(x1 - x0, y1 - y0)
        s = 0.0
        while s < length:
            e = min(length, s + dash)
            self.line(x0 + (x1 - x0) * s / length, y0 + (y1 - y0) * s / length,
                      x0 + (x1 - x0) * e / length, y0 + (y1 - y0) * e / length, c, width)
            s = e + gap

    def rect(self, x0, y0, x1, y1, c=INK, width=1.0, fill=None):
        if fill:
            self.fill_rect(x0, y0, x1, y1, fill)
        for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
            self.line(a[0], a[1], b[0], b[1], c, width)

    def poly(self, pts, c=INK, width=1.0, fill=None):
        if fill:
            self.fill_poly(pts, fill)
        for i in range(len(pts)):
            a, b = pts[i], pts[(i + 1) % len(pts)]
            self.line(a[0], a[1], b[0], b[1], c, width)

    def circle(self, cx, cy, r, c=INK, width=1.0, fill=None):
        n = 48
        pts = [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]
        self.poly(pts, c, width, fill)

    def arrow(self, x0, y0, x1, y1, c=DIM):
        """A dimension line with arrow heads at both ends."""
        self.line(x0, y0, x1, y1, c, 1.0)
        for (ax, ay), (bx, by) in (((x0, y0), (x1, y1)), ((x1, y1), (x0, y0))):
            d = math.hypot(bx - ax, by - ay) or 1
            ux, uy = (bx - ax) / d, (by - ay) / d
            self.fill_poly([(ax, ay), (ax + 6 * ux - 2.5 * uy, ay + 6 * uy + 2.5 * ux),
                            (ax + 6 * ux + 2.5 * uy, ay + 6 * uy - 2.5 * ux)], c)

    def letter(self, ch, x, y, size=10, c=DIM):
        """The letters of the dimensions, drawn as strokes in a box of size."""
        s = size
        strokes = {
            'L': [((0, 0), (0, 1)), ((0, 1), (0.6, 1))],
            'X': [((0, 0), (0.7, 1)), ((0.7, 0), (0, 1))],
        }[ch]
        for (ax, ay), (bx, by) in strokes:
            self.line(x + ax * s, y + ay * s, x + bx * s, y + by * s, c, 1.4)

    def png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                acc = [0, 0, 0]
                for sy in range(SS):
                    row = self.px[y * SS + sy]
                    for sx in range(SS):
                        i = 3 * (x * SS + sx)
                        acc[0] += row[i]
                        acc[1] += row[i + 1]
                        acc[2] += row[i + 2]
                raw.extend(v // (SS * SS) for v in acc)

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

        data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0))
        data += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(data)


def fastener(one, symmetric):
    """The corner joint seen from the door's face: the vertical profile on the
    left, the end of the top profile joined to it by screws through the
    vertical, and the dimensions that place them."""
    c = Canvas(220, 130)
    top, bottom = 30, 100            # the top profile's edges
    c.rect(14, 8, 44, 122, fill=PROFILE)            # vertical profile
    c.rect(44, top, 170, bottom, fill=PROFILE)      # top profile's end
    c.dashed(8, (top + bottom) / 2, 176, (top + bottom) / 2, INK, 0.8, 6, 3)  # axis
    x_off, l_gap = 18, 34
    if one:
        ys = [(top + bottom) / 2] if symmetric else [top + x_off]
    else:
        ys = [(top + bottom) / 2 - l_gap / 2, (top + bottom) / 2 + l_gap / 2] if symmetric \
            else [top + x_off, top + x_off + l_gap]
    for y in ys:
        c.rect(6, y - 5, 14, y + 5, fill=SCREW)      # head
        c.rect(14, y - 2.5, 96, y + 2.5, SCREW, 1.0, fill=(150, 150, 150))  # shank
        for x in range(20, 94, 6):
            c.line(x, y - 2.5, x + 3, y + 2.5, INK, 0.8)
    # Dimensions on the right.
    c.line(170, top, 200, top, DIM, 0.8)
    for y in ys:
        c.line(100, y, 200, y, DIM, 0.6)
    if not symmetric:
        c.arrow(192, top, 192, ys[0])
        c.letter('X', 198, (top + ys[0]) / 2 - 5)
    if not one:
        c.arrow(182, ys[0], 182, ys[1])
        c.letter('L', 186 if symmetric else 170, (ys[0] + ys[1]) / 2 - 5)
    return c


def frame_glyph(kind):
    """A door's frame from the front: which profiles run through."""
    c = Canvas(32, 32)
    x0, y0, x1, y1, t = 4, 2, 28, 30, 5
    c.fill_rect(x0, y0, x1, y1, FILLING)
    verticals = kind in ('FullVert', 'FullHoriz', 'Angle45', 'OnlyVert')
    horizontals = kind in ('FullVert', 'FullHoriz', 'Angle45', 'OnlyHoriz')
    if kind == 'Angle45':
        outer = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        inner = [(x0 + t, y0 + t), (x1 - t, y0 + t), (x1 - t, y1 - t), (x0 + t, y1 - t)]
        for i in range(4):
            c.poly([outer[i], outer[(i + 1) % 4], inner[(i + 1) % 4], inner[i]], INK, 1.0, PROFILE)
        return c
    vy0, vy1 = (y0, y1) if kind in ('FullVert', 'OnlyVert') else (y0 + t, y1 - t)
    hx0, hx1 = (x0, x1) if kind in ('FullHoriz', 'OnlyHoriz') else (x0 + t, x1 - t)
    if verticals:
        c.rect(x0, vy0, x0 + t, vy1, fill=PROFILE)
        c.rect(x1 - t, vy0, x1, vy1, fill=PROFILE)
    if horizontals:
        c.rect(hx0, y0, hx1, y0 + t, fill=PROFILE)
        c.rect(hx0, y1 - t, hx1, y1, fill=PROFILE)
    if not verticals:
        c.line(x0, y0 + t, x0, y1 - t, INK, 0.8)
        c.line(x1, y0 + t, x1, y1 - t, INK, 0.8)
    if not horizontals:
        c.line(x0 + t, y0, x1 - t, y0, INK, 0.8)
        c.line(x0 + t, y1, x1 - t, y1, INK, 0.8)
    return c


def profile_glyph(kind):
    """A vertical profile's section holding a filling."""
    c = Canvas(32, 32)
    # The profile's channel: a U open to the right.
    c.poly([(4, 6), (20, 6), (20, 11), (9, 11), (9, 21), (20, 21), (20, 26), (4, 26)], INK, 1.0, PROFILE)
    if kind == 'Mirror':
        c.rect(12, 14.5, 30, 17.5, fill=FILLING)                       # thin mirror
        c.fill_rect(12, 11, 20, 14.5, (60, 60, 60))                    # sealing strips
        c.fill_rect(12, 17.5, 20, 21, (60, 60, 60))
    else:
        c.poly([(12, 12), (30, 12), (30, 20), (12, 20)], INK, 1.0, (225, 200, 160))  # chipboard
        c.poly([(10, 13.5), (20, 13.5), (20, 18.5), (10, 18.5)], INK, 0.8, (225, 200, 160))  # milled tongue
        c.fill_rect(20.5, 12.5, 24, 13.5, (255, 255, 255))
        c.fill_rect(20.5, 18.5, 24, 19.5, (255, 255, 255))
    return c


def main(out):
    os.makedirs(out, exist_ok=True)
    pictures = {}
    for one in (True, False):
        for symmetric in (True, False):
            name = 'Combo%d%s' % (1 if one else 2, 'Symmetr' if symmetric else 'Offset')
            pictures[name] = fastener(one, symmetric)
    for kind in ('FullVert', 'FullHoriz', 'Angle45', 'OnlyVert', 'OnlyHoriz'):
        pictures['ComboFrame' + kind] = frame_glyph(kind)
    pictures['ComboProfileForMirror'] = profile_glyph('Mirror')
    pictures['ComboCutForDSP'] = profile_glyph('DSP')
    for name, canvas in pictures.items():
        canvas.png(os.path.join(out, name + '.png'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'app/resources/DoorsCombo')
