#!/usr/bin/env python3
"""Writes the program's icons: opaque squares of the brand colour #6366F1.

Usage: make_icons.py [output folder]   (default: the repository's icons/ folder)

Only the standard library is used, so the icons can be remade on any machine with python3. The
output is byte-for-byte reproducible.
"""

import os
import struct
import sys
import zlib

BRAND_RGBA = (0x63, 0x66, 0xF1, 0xFF)


def png(size):
    """An 8-bit RGBA PNG of `size` x `size` pixels, every pixel the brand colour."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    # Colour type 6 (RGBA), bit depth 8, compression 0, filter method 0, no interlace.
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    row = b"\x00" + bytes(BRAND_RGBA) * size  # filter byte 0 (none), then the pixels
    data = zlib.compress(row * size, 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def dib(size):
    """A 32-bit icon bitmap as .ico files store it: a BITMAPINFOHEADER of twice the height (the
    colour rows and then the AND mask), pixels bottom-up in BGRA order, an all-zero AND mask."""
    r, g, b, a = BRAND_RGBA
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytes((b, g, r, a)) * (size * size)
    mask_row = ((size + 31) // 32) * 4  # one bit per pixel, rows padded to 32 bits
    return header + pixels + bytes(mask_row * size)


def ico(entries):
    """An .ico file; `entries` are (size, image bytes) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    images = b""
    for size, image in entries:
        dimension = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        images += image
    return out + images


def icns(entries):
    """An .icns file; `entries` are (four-character type, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "icons")
    os.makedirs(folder, exist_ok=True)
    files = {
        "32x32.png": png(32),
        "128x128.png": png(128),
        "128x128@2x.png": png(256),
        # ic11: 32 x 32 (16 pt at 2x), ic07: 128 x 128, ic13: 256 x 256 (128 pt at 2x).
        "icon.icns": icns([(b"ic11", png(32)), (b"ic07", png(128)), (b"ic13", png(256))]),
        # Small sizes as bitmaps (read by every Windows version), 256 as PNG.
        "icon.ico": ico([(16, dib(16)), (32, dib(32)), (48, dib(48)), (256, png(256))]),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
