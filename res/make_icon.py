"""Writes tipball.ico: the icon drawn by icon_art, as four BMP images.

    python3 -B make_icon.py OUTPUT.ico

Image order is what the exe's icon group lists: 32x32 and 16x16 with a 256-colour palette for old
or low-colour displays, then 48x48 and 16x16 with an alpha channel. The bytes are the same on
every run, so the exe is reproducible.
"""
import os
import struct
import sys

import icon_art

IMAGES = ((32, 8), (16, 8), (48, 32), (16, 32))  # (size, bits per pixel)
OPAQUE_FROM = 128  # palette images have no partial alpha: a pixel is in or out


def row_bytes(bits_per_row):
    """Bytes per BMP row: rows are padded to 32 bits."""
    return (bits_per_row + 31) // 32 * 4


def and_mask(rows, is_transparent):
    """The 1-bit mask, bottom row first; a set bit lets the background through."""
    size = len(rows)
    out = bytearray()
    for pixels in reversed(rows):
        line = bytearray(row_bytes(size))
        for column, pixel in enumerate(pixels):
            if is_transparent(pixel):
                line[column // 8] |= 0x80 >> (column % 8)
        out += line
    return bytes(out)


def info_header(size, bits, pixel_bytes):
    # An icon's BITMAPINFOHEADER is twice as high: the colour image, then the mask.
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, pixel_bytes, 0, 0, 0, 0)


def quantised(colour, drop_bits):
    keep = 0xFF ^ ((1 << drop_bits) - 1)
    return tuple(channel & keep for channel in colour)


def palette_for(colours):
    """Up to 255 colours plus black for the transparent pixels; coarser only if it must be."""
    for drop_bits in range(8):
        palette = sorted({quantised(colour, drop_bits) for colour in colours})
        if len(palette) <= 255:
            return [(0, 0, 0)] + palette, drop_bits
    raise AssertionError('unreachable: 1-bit channels give 8 colours')


def dib_8bit(rows):
    size = len(rows)
    transparent = lambda pixel: pixel[3] < OPAQUE_FROM
    colours = [pixel[:3] for pixels in rows for pixel in pixels if not transparent(pixel)]
    palette, drop_bits = palette_for(colours)
    index = {colour: number for number, colour in enumerate(palette)}
    image = bytearray()
    for pixels in reversed(rows):
        line = bytearray(row_bytes(size * 8))
        for column, pixel in enumerate(pixels):
            if not transparent(pixel):
                line[column] = index[quantised(pixel[:3], drop_bits)]
        image += line
    mask = and_mask(rows, transparent)
    table = b''.join(struct.pack('<BBBB', blue, green, red, 0) for red, green, blue in palette)
    table += bytes(4 * (256 - len(palette)))  # a full table: every reader accepts it
    return info_header(size, 8, len(image) + len(mask)) + table + bytes(image) + mask


def dib_32bit(rows):
    size = len(rows)
    image = b''.join(struct.pack('<BBBB', blue, green, red, alpha)
                     for pixels in reversed(rows) for red, green, blue, alpha in pixels)
    # The mask still matters where alpha is ignored, e.g. on a copy to a 24-bit surface.
    mask = and_mask(rows, lambda pixel: pixel[3] == 0)
    return info_header(size, 32, len(image) + len(mask)) + image + mask


def ico_file(images):
    """images: (size, bits, dib bytes) in file order."""
    header = struct.pack('<HHH', 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, bodies = b'', b''
    for size, bits, dib in images:
        entries += struct.pack('<BBBBHHII', size, size, 0, 0, 1, bits, len(dib), offset)
        bodies += dib
        offset += len(dib)
    return header + entries + bodies


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: make_icon.py OUTPUT.ico')
    drawn = {}
    images = []
    for size, bits in IMAGES:
        rows = drawn.setdefault(size, icon_art.render(size))
        images.append((size, bits, dib_8bit(rows) if bits == 8 else dib_32bit(rows)))
    data = ico_file(images)
    # Write then rename so an interrupted build never leaves a half icon behind.
    temporary = argv[1] + '.tmp'
    with open(temporary, 'wb') as out:
        out.write(data)
    os.replace(temporary, argv[1])


if __name__ == '__main__':
    main(sys.argv)
