#!/usr/bin/env python3
"""Draws Glimtak's icons and writes them as .ico files into resources/icons.

The artwork: a dark rounded tile in the theme colour with a selection frame of four blue
corner marks around a pale capture dot. Run again after changing the drawing; the generated
files are committed so the build never needs Python.

    python3 tools/icons/make_icons.py [output folder]
"""

import os
import struct
import sys
import zlib

THEME = (0x14, 0x15, 0x18)
TILE_EDGE = (0x30, 0x35, 0x3F)
ACCENT = (0x4C, 0x8D, 0xFF)
ACCENT_LIGHT = (0x9C, 0xC0, 0xFF)
SAMPLES = 5  # per axis, for anti-aliasing


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def corner_marks(x, y, inset, arm, stroke):
    """Four L-shaped marks at the corners of the square [inset, 1 - inset]."""
    far = 1.0 - inset
    for cx, dx in ((inset, 1), (far, -1)):
        for cy, dy in ((inset, 1), (far, -1)):
            # Horizontal arm, then vertical arm, both starting at the corner.
            hx0, hx1 = sorted((cx, cx + dx * arm))
            hy0, hy1 = sorted((cy, cy + dy * stroke))
            vx0, vx1 = sorted((cx, cx + dx * stroke))
            vy0, vy1 = sorted((cy, cy + dy * arm))
            if in_rect(x, y, hx0, hy0, hx1, hy1) or in_rect(x, y, vx0, vy0, vx1, vy1):
                return True
    return False


def layers_for(size, bold):
    """The drawing as (colour, alpha, test) layers from the bottom up, in unit coordinates.

    Small sizes drop the tinted capture area and keep the marks on whole pixels, so the frame
    still reads as four corners at 16 pixels."""
    small = size <= 24
    edge = max(0.03, 1.0 / size)
    radius = 0.2
    if small:
        stroke = 2.0 / size
        inset = round(0.16 * size) / size
        arm = int(0.27 * size) / size
        dot = 0.11
    else:
        stroke = 0.09 if bold else 0.075
        inset = 0.19
        arm = 0.25
        dot = 0.085
    layers = [
        (TILE_EDGE, 1.0, lambda x, y: in_rounded_rect(x, y, 0.0, 0.0, 1.0, 1.0, radius)),
        (THEME, 1.0,
         lambda x, y: in_rounded_rect(x, y, edge, edge, 1 - edge, 1 - edge, radius - edge)),
    ]
    if not small:
        layers.append((ACCENT, 0.22, lambda x, y: in_rect(x, y, 0.30, 0.30, 0.70, 0.70)))
    layers += [
        (ACCENT, 1.0, lambda x, y: corner_marks(x, y, inset, arm, stroke)),
        (ACCENT_LIGHT, 1.0, lambda x, y: (x - 0.5) ** 2 + (y - 0.5) ** 2 <= dot ** 2),
    ]
    return layers


def render(size, bold=False):
    """Returns size × size RGBA pixels, top row first, straight (not premultiplied) alpha."""
    layers = layers_for(size, bold)
    pixels = []
    for row in range(size):
        for col in range(size):
            red = green = blue = alpha = 0.0  # premultiplied while compositing
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (col + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    r = g = b = a = 0.0
                    for colour, opacity, inside in layers:
                        if inside(x, y):
                            r = colour[0] * opacity + r * (1 - opacity)
                            g = colour[1] * opacity + g * (1 - opacity)
                            b = colour[2] * opacity + b * (1 - opacity)
                            a = opacity + a * (1 - opacity)
                    red, green, blue, alpha = red + r, green + g, blue + b, alpha + a
            count = SAMPLES * SAMPLES
            alpha /= count
            if alpha > 0:
                pixel = (red / count / alpha, green / count / alpha, blue / count / alpha)
            else:
                pixel = (0, 0, 0)
            pixels.append(tuple(int(round(min(255, max(0, c)))) for c in (*pixel, alpha * 255)))
    return pixels


def png_bytes(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in range(size):
        raw.append(0)  # no filter
        for r, g, b, a in pixels[row * size:(row + 1) * size]:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(size, pixels):
    """A 32-bit icon image: header with doubled height, bottom-up BGRA, empty AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(range(size)):
        for r, g, b, a in pixels[row * size:(row + 1) * size]:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    return header + bytes(colour) + bytes(mask_stride * size)


def ico_bytes(images):
    """images: list of (size, encoded image bytes)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, encoded in images:
        dimension = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(encoded),
                               offset + len(data))
        data += encoded
    return directory + entries + data


def write(path, contents):
    with open(path, "wb") as out:
        out.write(contents)
    print(f"{path}: {len(contents)} bytes")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "resources", "icons")
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default)
    os.makedirs(folder, exist_ok=True)

    window_sizes = [16, 20, 24, 32, 40, 48, 64]
    window = [(s, dib_bytes(s, render(s))) for s in window_sizes]
    big = render(256)
    window.append((256, png_bytes(256, big)))
    write(os.path.join(folder, "glimtak.ico"), ico_bytes(window))
    write(os.path.join(folder, "glimtak-256.png"), png_bytes(256, big))

    tray = [(s, dib_bytes(s, render(s, bold=True))) for s in (16, 20, 24, 32, 40, 48)]
    write(os.path.join(folder, "tray.ico"), ico_bytes(tray))

    # The page's icon travels inside the page as a data URI: four small PNG images.
    page = [(s, png_bytes(s, render(s))) for s in (16, 24, 32, 48)]
    write(os.path.join(folder, "page.ico"), ico_bytes(page))


if __name__ == "__main__":
    main()
