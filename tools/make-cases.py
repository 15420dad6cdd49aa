#!/usr/bin/env python3
"""Writes the pictures of tests/cases/ and the table tests/cases/cases.tsv that
every face's runner checks (in-process, command line, WebAssembly, Windows).

The expected output of each picture under each option set is the command
line's, taken once and then checked here with a decoder of this script's own:
every output must hold exactly the source's pixels, at 4 bits only for at most
16 colours with four-bit output on, and with the two darkest colours at
indexes 0 and 1 as the placement says. Refusals are written as their lines
(the first line: a hint may follow), with {} for the file's name; they are
read over by hand before a commit. Some pictures are written by ImageMagick,
Pillow and netpbm themselves (tools/setup.sh installs them), each checked
against its 24-bit twin.

    python3 tools/make-cases.py build/cli/bmp24to8-cli
"""
import hashlib
import os
import struct
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
folder = os.path.join(root, 'tests', 'cases')
cli = os.path.abspath(sys.argv[1])
OPTIONS = ['', '--placement none', '--placement dos', '--no-four-bit', '--no-four-bit --placement none',
           '--no-four-bit --placement dos']


def bmp(width, height, pixel, top_down=False, header=40, bits=24, compression=0, offset=None):
    """A bitmap; pixel(x, y) gives (blue, green, red), y from the top."""
    row_bytes = (3 * width + 3) // 4 * 4
    rows = []
    for stored in range(height):
        y = stored if top_down else height - 1 - stored
        row = b''.join(bytes(pixel(x, y)) for x in range(width))
        rows.append(row + b'\0' * (row_bytes - len(row)))
    start = 14 + header if offset is None else offset
    info = struct.pack('<IiiHHIIiiII', header, width, -height if top_down else height, 1, bits, compression,
                       row_bytes * height, 0, 0, 0, 0)
    info = info + b'\0' * (header - len(info))
    data = b''.join(rows)
    head = b'BM' + struct.pack('<IHHI', 14 + len(info) + len(data), 0, 0, start)
    return head + info + b'\0' * (start - 14 - len(info)) + data


def bmp32(width, height, pixel, masks=None, header=40, alpha=lambda x, y: 255, fourth=lambda x, y: 0):
    """A 32-bit bitmap: blue, green, red and a fourth byte (0, or the alpha
    that some tools keep there), or, with masks (red, green, blue, alpha), bit
    fields after a 40-byte header or in a newer one."""
    whole = [0xFF << 8 * k for k in range(4)]
    order = [0, 1, 2, 3] if masks is None else [whole.index(m) if m in whole else None for m in masks]
    rows = []
    for stored in range(height):
        y = height - 1 - stored
        row = b''
        for x in range(width):
            pixel_bytes = bytearray(4)
            blue, green, red = pixel(x, y)
            if masks is None:
                pixel_bytes[0:4] = bytes((blue, green, red, fourth(x, y)))
            else:
                for byte, value in zip(order, (red, green, blue, alpha(x, y))):
                    if byte is not None:
                        pixel_bytes[byte] = value
            row += bytes(pixel_bytes)
        rows.append(row)
    count = 4 if header >= 56 else 3   # the alpha mask from 56 bytes on
    fields = b'' if masks is None else struct.pack('<' + 'I' * count, *masks[:count])
    info = struct.pack('<IiiHHIIiiII', header, width, height, 1, 32, 0 if masks is None else 3, 4 * width * height, 0, 0, 0, 0)
    info = info + fields
    if header > 56:
        info = info + b'\0' * (56 - len(info)) + struct.pack('<I', 0x73524742)
        info = info + b'\0' * (header - len(info))
    data = b''.join(rows)
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(data), 0, 0, 14 + len(info)) + info + data


def stored_rows(width, height, bits, value):
    """The rows as stored, bottom first, of value(x, y): a colour (blue, green,
    red) at 24 bits, else a palette index, the leftmost in the highest bits."""
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for stored in range(height):
        y = height - 1 - stored
        row = bytearray(row_bytes)
        for x in range(width):
            if bits == 24:
                row[3 * x:3 * x + 3] = bytes(value(x, y))
            else:
                row[x * bits // 8] |= value(x, y) << (8 - bits - x * bits % 8)
        rows.append(bytes(row))
    return rows


def palettized(width, height, index, palette, bits, used=None, offset=None):
    """A bitmap of 1, 4 or 8 bits per pixel: index(x, y) into the palette's
    (blue, green, red) entries, "colours used" as given (the palette's length
    unless told)."""
    row_bytes = (width * bits + 31) // 32 * 4
    rows = stored_rows(width, height, bits, index)
    table = b''.join(bytes(entry) + b'\0' for entry in palette)
    start = 54 + len(table) if offset is None else offset
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, row_bytes * height, 0, 0,
                       len(palette) if used is None else used, 0)
    data = b''.join(rows)
    body = info + table
    return b'BM' + struct.pack('<IHHI', 14 + len(body) + len(data), 0, 0, start) + body + b'\0' * (start - 14 - len(body)) + data


def rle(width, height, index, palette, bits, pad=False, damage=lambda rows: rows):
    """A run-length encoded bitmap of 8 or 4 bits per pixel (compression 1 or
    2): each stored row as runs of one index and absolute runs of the rest,
    then the row's end, and the picture's end after the last. With `pad` the
    row's padding is encoded too, as ImageMagick does. `damage` may change the
    list of each stored row's encoded bytes."""
    stored_width = (width * bits + 31) // 32 * 32 // bits if pad else width
    rows = []
    for stored in range(height):
        y = height - 1 - stored
        indexes = [index(x, y) for x in range(width)] + [0] * (stored_width - width)
        codes, x = b'', 0
        while x < len(indexes):
            run = 1
            while x + run < len(indexes) and run < 255 and indexes[x + run] == indexes[x]:
                run += 1
            literal = 0
            while x + literal < len(indexes) and literal < 255 and (literal < 2 or indexes[x + literal] != indexes[x + literal - 1]):
                literal += 1
            if run >= 3 or literal < 3:
                value = indexes[x] if bits == 8 else indexes[x] << 4 | indexes[x]
                codes += bytes((run, value))
                x += run
            else:
                part = indexes[x:x + literal]
                packed = bytes(part) if bits == 8 else bytes((part[i] << 4) | (part[i + 1] if i + 1 < len(part) else 0)
                                                              for i in range(0, len(part), 2))
                codes += bytes((0, literal)) + packed + b'\0' * (len(packed) % 2)
                x += literal
        rows.append(codes + b'\0\0')
    data = b''.join(damage(rows)) + b'\0\1'
    table = b''.join(bytes(entry) + b'\0' for entry in palette)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 1 if bits == 8 else 2, len(data), 0, 0, len(palette), 0)
    return b'BM' + struct.pack('<IHHI', 54 + len(table) + len(data), 0, 0, 54 + len(table)) + info + table + data


def os2(width, height, pixel, bits=24, palette=(), header=12, compression=0):
    """A bitmap with one of OS/2's headers: 12 bytes (16-bit sizes, 3-byte
    palette entries, as ImageMagick's BMP2 and ppmtobmp -os2 write), 16 (the
    40-byte layout up to the bit count) or 64. pixel(x, y) is a colour for 24
    bits, else an index into the palette."""
    rows = stored_rows(width, height, bits, pixel)
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height, 1, bits)
    else:
        info = struct.pack('<IiiHH', header, width, height, 1, bits) + (struct.pack('<I', compression) if header > 16 else b'')
    info += b'\0' * (header - len(info))
    table = b''.join(bytes(entry) + b'\0' * (header != 12) for entry in palette)
    start = 14 + len(info) + len(table)
    data = b''.join(rows)
    return b'BM' + struct.pack('<IHHI', start + len(data), 0, 0, start) + info + table + data


def with_header(picture, size):
    """A picture with a 40-byte header given a longer one, its fields as they were and zeros after them."""
    file_size, offset = struct.unpack_from('<I', picture, 2)[0], struct.unpack_from('<I', picture, 10)[0]
    grown = size - 40
    return (b'BM' + struct.pack('<IHHI', file_size + grown, 0, 0, offset + grown) + struct.pack('<I', size) + picture[18:54]
            + b'\0' * grown + picture[54:])


def with_offset(picture, offset):
    """The picture with another pixel data offset, and nothing moved."""
    return picture[:10] + struct.pack('<I', offset) + picture[14:]


def colour(n):
    return ((n * 37) % 256, (n * 91 + 17) % 256, (n * 53 + 101) % 256)


def broken_runs(x, y):
    # Runs of 32 equal pixels, one byte of one channel changed at one pixel:
    # rows of 48 pixels, so that the fast path over blocks of 16 is taken.
    k = (0, 7, 15, 16, 31)[y % 5]
    channel = y // 5
    base = [40, 80, 120]
    if x == k:
        base[channel] += 1
    return tuple(base)


pictures = {
    'width-1.bmp': bmp(1, 3, lambda x, y: colour(y)),
    'width-2.bmp': bmp(2, 3, lambda x, y: colour(x + y)),
    'width-3.bmp': bmp(3, 4, lambda x, y: colour(x * y)),
    'width-5.bmp': bmp(5, 2, lambda x, y: colour(x + 2 * y)),
    'width-7.bmp': bmp(7, 3, lambda x, y: colour((x + y) % 5)),
    'colours-16.bmp': bmp(8, 2, lambda x, y: colour(x + 8 * y)),
    'colours-17.bmp': bmp(17, 1, lambda x, y: colour(x)),
    'colours-256.bmp': bmp(16, 16, lambda x, y: colour(x + 16 * y)),
    'colours-257.bmp': bmp(17, 16, lambda x, y: (x, y, 0 if x + 17 * y < 257 else 1)),
    'top-down.bmp': bmp(6, 4, lambda x, y: colour(x // 2 + y), top_down=True),
    'broken-runs.bmp': bmp(48, 15, broken_runs),
    'dark-last.bmp': bmp(4, 4, lambda x, y: [(200, 200, 200), (150, 90, 60), (10, 10, 10), (0, 0, 1)][(x + y) % 4]),
    'one-colour.bmp': bmp(4, 4, lambda x, y: (0, 0, 0)),
    'zero-width.bmp': bmp(0, 5, lambda x, y: (0, 0, 0)),
    'late-offset.bmp': bmp(3, 2, lambda x, y: colour(x), offset=70),
    'not-bmp.bmp': b'not a picture',
    'one-byte.bmp': b'B',
    'os2-header.bmp': bmp(2, 2, lambda x, y: colour(x), header=12)[:26] + bytes(12),
    'version-5-header.bmp': bmp(2, 2, lambda x, y: colour(x), header=124),
    'eight-bit.bmp': bmp(2, 2, lambda x, y: colour(x), bits=8),
    'compressed.bmp': bmp(2, 2, lambda x, y: colour(x), compression=1),
    'header-cut.bmp': bmp(2, 2, lambda x, y: colour(x))[:40],
    'pixels-cut.bmp': bmp(4, 4, lambda x, y: colour(x))[:54 + 30],
    'offset-in-header.bmp': bmp(2, 2, lambda x, y: colour(x), offset=50),
    # Refusals that a stream, whose size is known only at its end, must give
    # as a file does: pixels said to start past the end, and a 257th colour
    # in the first row read of a file cut short.
    'offset-past-end.bmp': bmp(2, 2, lambda x, y: colour(x), offset=70)[:60],
    'colours-257-cut.bmp': bmp(300, 4, lambda x, y: (x % 256, x // 256, y))[:-20],
    # Pictures that --any-bmp reads, each the twin of a 24-bit picture above
    # (or of the one in `twins`), and those it refuses.
    'any-32-rgb.bmp': bmp32(5, 2, lambda x, y: colour(x + 2 * y)),
    'any-32-masks.bmp': bmp32(8, 2, lambda x, y: colour(x + 8 * y), masks=(0xFF0000, 0xFF00, 0xFF, 0)),
    'any-32-alpha.bmp': bmp32(17, 1, lambda x, y: colour(x), masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000), header=124),
    'any-32-transparent.bmp': bmp32(17, 1, lambda x, y: colour(x), masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000), header=124,
                                    alpha=lambda x, y: 0x80 if x == 9 else 0xFF),
    # The masks in a header of their own, without colour space, as GIMP writes it.
    'any-52-masks.bmp': bmp32(8, 2, lambda x, y: colour(x + 8 * y), masks=(0xFF0000, 0xFF00, 0xFF, 0), header=52),
    'any-56-no-alpha.bmp': bmp32(8, 2, lambda x, y: colour(x + 8 * y), masks=(0xFF0000, 0xFF00, 0xFF, 0), header=56),
    'any-56-alpha.bmp': bmp32(17, 1, lambda x, y: colour(x), masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000), header=56),
    'any-56-transparent.bmp': bmp32(17, 1, lambda x, y: colour(x), masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000), header=56,
                                    alpha=lambda x, y: 0 if x == 3 else 0xFF),
    # OS/2's headers: the first with 16-bit sizes and 3-byte palette entries (only those used), the second.
    'any-os2-24.bmp': os2(5, 3, lambda x, y: colour(x + 5 * y)),
    'any-os2-1.bmp': os2(9, 2, lambda x, y: (x + y) % 2, 1, [(0, 0, 0), (255, 255, 255)]),
    'any-os2-8.bmp': os2(6, 2, lambda x, y: (x + y) % 5, 8, [colour(n) for n in range(5)]),
    'any-os2-16-4.bmp': os2(7, 3, lambda x, y: (x + 2 * y) % 16, 4, [colour(n) for n in range(16)], header=16),
    'any-os2-64-rle8.bmp': with_header(rle(11, 4, lambda x, y: (x // 4 + y) if x % 5 else 9 + x + y, [colour(n) for n in range(25)], 8), 64),
    'os2-huffman.bmp': os2(8, 2, lambda x, y: x % 2, 1, [(0, 0, 0), (255, 255, 255)], header=64, compression=3),
    # 16 bits per pixel: refused, with its reason, and no hint.
    'sixteen-bit.bmp': bmp(4, 2, lambda x, y: colour(x), bits=16),
    # Alpha in the fourth bytes, as Pillow's RGBA and ImageMagick's BMP3 with alpha save it.
    'any-32-rgba.bmp': bmp32(17, 1, lambda x, y: colour(x), fourth=lambda x, y: 0x80 if x == 9 else 0xFF),
    'any-32-rgba-opaque.bmp': bmp32(17, 1, lambda x, y: colour(x), fourth=lambda x, y: 0xFF),
    # Transparent from its first pixel, which only the last pixel's alpha shows.
    'any-32-rgba-late.bmp': bmp32(5, 2, lambda x, y: colour(x), fourth=lambda x, y: 0xFF if (x, y) == (4, 0) else 0),
    'any-8.bmp': palettized(16, 16, lambda x, y: 255 - (x + 16 * y), [colour(n) for n in reversed(range(256))], 8),
    'any-4.bmp': palettized(7, 3, lambda x, y: 4 - (x + y) % 5, [colour(n) for n in (4, 3, 2, 1, 0)], 4),
    'any-1.bmp': palettized(13, 3, lambda x, y: (3 * x + y) % 2, [(255, 255, 255), (0, 0, 0)], 1),
    'any-index-beyond.bmp': palettized(6, 2, lambda x, y: 5 if (x, y) == (3, 1) else x % 3, [colour(n) for n in range(3)], 4),
    'any-palette-17.bmp': palettized(4, 2, lambda x, y: 0, [colour(n) for n in range(17)], 4),
    # Pixel data offsets inside the headers, and one of 2^31, are the offset's fault.
    'any-offset-in-header.bmp': palettized(4, 2, lambda x, y: x, [colour(n) for n in range(4)], 8, offset=14),
    'any-offset-huge.bmp': with_offset(palettized(4, 2, lambda x, y: x, [colour(n) for n in range(4)], 8), 0x80000000),
    # Run-length encoded, as ImageMagick's 8-bit pictures and GIMP's RLE exports are; pixels the data
    # leaves undefined (a skip, a row or the picture ended early) are never guessed.
    'any-rle8.bmp': rle(11, 4, lambda x, y: (x // 4 + y) if x % 5 else 9 + x + y, [colour(n) for n in range(25)], 8),
    'any-rle8-padding.bmp': rle(5, 2, lambda x, y: x // 2 + 3 * y, [colour(n) for n in range(6)], 8, pad=True),
    'any-rle4.bmp': rle(7, 3, lambda x, y: (x + y) % 5 if x > 2 else 4, [colour(n) for n in (4, 3, 2, 1, 0)], 4),
    # 4-bit absolute runs of 7 and 5 indexes: 4 and 3 bytes, the second padded to a whole word.
    'any-rle4-absolute.bmp': rle(7, 2, lambda x, y: (x + y) % 7 if y or x < 5 else 6, [colour(n) for n in range(7)], 4),
    # A 4-bit run of two indexes taking turns, the first in the high nibble.
    'any-rle4-turns.bmp': rle(5, 1, lambda x, y: (1, 2)[x % 2], [colour(n) for n in range(3)], 4, damage=lambda rows: [b'\5\x12\0\0']),
    'any-rle8-skip.bmp': rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8,
                             damage=lambda rows: [b'\2\0\0\2\1\0' + rows[0][2:]] + rows[1:]),
    'any-rle8-skip-down.bmp': rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8,
                                  damage=lambda rows: [b'\2\0\0\2\0\1\3\1\0\0'] + rows[1:]),
    'any-rle8-short-row.bmp': rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8, damage=lambda rows: [rows[0], b'\2\0\0\0']),
    'any-rle8-early-end.bmp': rle(5, 3, lambda x, y: x, [colour(n) for n in range(5)], 8, damage=lambda rows: rows[:1]),
    'any-rle8-past-row.bmp': rle(5, 2, lambda x, y: 1, [colour(n) for n in range(2)], 8, damage=lambda rows: [b'\x09\0\0\0'] + rows[1:]),
    'any-rle8-cut.bmp': rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8)[:-8],
    # Run-length encoding of the other depth's kind: refused, and no hint.
    'compressed-other-depth.bmp': rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8)[:28] + struct.pack('<H', 4)
                               + rle(5, 2, lambda x, y: x, [colour(n) for n in range(5)], 8)[30:],
    # "Colours used" of 0 means all that the bits allow; an index equal to the palette's length is outside it.
    'any-4-used-0.bmp': palettized(7, 3, lambda x, y: (x + 2 * y) % 16, [colour(n) for n in range(16)], 4, used=0),
    'any-1-used-0.bmp': palettized(9, 2, lambda x, y: (x + y) % 2, [(0, 0, 0), (255, 255, 255)], 1, used=0),
    'any-index-at-length.bmp': palettized(6, 2, lambda x, y: 3 if (x, y) == (3, 1) else x % 3, [colour(n) for n in range(3)], 4),
    'any-palette-past-offset.bmp': palettized(4, 2, lambda x, y: x, [colour(n) for n in range(4)], 8, used=200),
    'any-masks-alpha-half.bmp': bmp32(3, 2, lambda x, y: colour(x), masks=(0xFF0000, 0xFF00, 0xFF, 0xF0000000), header=124),
    # A 257th colour before a transparent pixel in the same row: the first pixel that does not fit is named.
    'any-257-then-transparent.bmp': bmp32(260, 1, lambda x, y: (x % 256, x // 256, 7), masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                                          header=124, alpha=lambda x, y: 0 if x == 258 else 0xFF),
    'any-masks-overlap.bmp': bmp32(3, 2, lambda x, y: colour(x), masks=(0xFF00, 0xFF00, 0xFF, 0)),
    'any-masks-odd.bmp': bmp32(3, 2, lambda x, y: colour(x), masks=(0xFF0000, 0xFF00, 0xF0, 0)),
    'negative-width.bmp': bmp(2, 2, lambda x, y: colour(x))[:18] + struct.pack('<i', -2) + bmp(2, 2, lambda x, y: colour(x))[22:],
}


def written_by(command, width, height, pixel):
    """The picture a tool writes from a PPM of pixel(x, y) (blue, green, red) on its standard input."""
    ppm = b'P6 %d %d 255\n' % (width, height) + b''.join(bytes(reversed(pixel(x, y))) for y in range(height) for x in range(width))
    return subprocess.run(command, input=ppm, capture_output=True, check=True).stdout


def few(x, y):
    return colour(x + 6 * y)


# Pillow (Debian's, for the system's Python) reading the PPM and saving it as BMP after `%s`.
PILLOW = 'import sys\nfrom PIL import Image\nim = Image.open(sys.stdin.buffer)\n%s\nim.save(sys.stdout.buffer, "BMP")'

# What ImageMagick and netpbm write by default or on request, each the twin of
# the same 24-bit picture: ImageMagick's default 8-bit BMP (run-length
# encoded, newer header), its BMP3 and BMP2 (OS/2) forms and its RGBA with a
# transparent pixel; Pillow's RGBA (with and without a transparent pixel) and
# palette forms; netpbm's OS/2 and Windows forms of 8, 4 and 1 bits.
tools = {
    'any-im-default-8.bmp': ['convert', 'ppm:-', '-type', 'Palette', '-compress', 'RLE', 'BMP:-'],
    'any-im-bmp3-rle8.bmp': ['convert', 'ppm:-', '-type', 'Palette', '-compress', 'RLE', 'BMP3:-'],
    'any-im-bmp2.bmp': ['convert', 'ppm:-', '-type', 'Palette', 'BMP2:-'],
    'any-im-rgba.bmp': ['convert', 'ppm:-', '-alpha', 'set', '-fill', 'rgba(0,0,0,0.5)', '-draw', 'color 2,1 replace',
                        '-define', 'bmp3:alpha=true', 'BMP3:-'],
    'any-pillow-rgba.bmp': ['/usr/bin/python3', '-c', PILLOW % "im = im.convert('RGBA'); im.putpixel((2, 1), (0, 0, 0, 0))"],
    'any-pillow-rgba-opaque.bmp': ['/usr/bin/python3', '-c', PILLOW % "im = im.convert('RGBA')"],
    'any-pillow-p.bmp': ['/usr/bin/python3', '-c', PILLOW % "im = im.convert('P', palette=Image.Palette.ADAPTIVE, colors=256)"],
    'any-netpbm-os2.bmp': ['ppmtobmp', '-os2'],
    'any-netpbm-8.bmp': ['ppmtobmp', '-windows', '-bpp', '8'],
    'any-netpbm-4.bmp': ['ppmtobmp', '-windows', '-bpp', '4'],
}
for name, command in tools.items():
    sixteen = name.endswith('-4.bmp')
    pictures[name] = written_by(command, 6, 4 if not sixteen else 2, few if not sixteen else lambda x, y: colour(x + 6 * y) if y else colour(15))
pictures['any-netpbm-1.bmp'] = written_by(['ppmtobmp', '-windows', '-bpp', '1'], 9, 3,
                                          lambda x, y: (255, 255, 255) if (x + y) % 3 else (0, 0, 0))

# Pictures that --any-bmp refuses too, checked with it and without (no hint then).
refused_by_any = {'compressed-other-depth.bmp', 'os2-huffman.bmp', 'sixteen-bit.bmp'}

# The 24-bit twins of the pictures that --any-bmp reads: the output must be the twin's.
twins = {
    'any-32-rgb.bmp': 'width-5.bmp',
    'any-32-masks.bmp': 'colours-16.bmp',
    'any-32-alpha.bmp': 'colours-17.bmp',
    'any-32-rgba-opaque.bmp': 'colours-17.bmp',
    'any-52-masks.bmp': 'colours-16.bmp',
    'any-os2-24.bmp': bmp(5, 3, lambda x, y: colour(x + 5 * y)),
    'any-im-default-8.bmp': bmp(6, 4, few),
    'any-im-bmp3-rle8.bmp': bmp(6, 4, few),
    'any-im-bmp2.bmp': bmp(6, 4, few),
    'any-netpbm-os2.bmp': bmp(6, 4, few),
    'any-pillow-rgba-opaque.bmp': bmp(6, 4, few),
    'any-pillow-p.bmp': bmp(6, 4, few),
    'any-netpbm-8.bmp': bmp(6, 4, few),
    'any-netpbm-4.bmp': bmp(6, 2, lambda x, y: colour(x + 6 * y) if y else colour(15)),
    'any-netpbm-1.bmp': bmp(9, 3, lambda x, y: (255, 255, 255) if (x + y) % 3 else (0, 0, 0)),
    'any-os2-1.bmp': bmp(9, 2, lambda x, y: [(0, 0, 0), (255, 255, 255)][(x + y) % 2]),
    'any-os2-8.bmp': bmp(6, 2, lambda x, y: colour((x + y) % 5)),
    'any-os2-16-4.bmp': bmp(7, 3, lambda x, y: colour((x + 2 * y) % 16)),
    'any-os2-64-rle8.bmp': bmp(11, 4, lambda x, y: colour((x // 4 + y) if x % 5 else 9 + x + y)),
    'any-56-alpha.bmp': 'colours-17.bmp',
    'any-56-no-alpha.bmp': 'colours-16.bmp',
    'any-8.bmp': 'colours-256.bmp',
    'any-4.bmp': 'width-7.bmp',
    'any-4-used-0.bmp': bmp(7, 3, lambda x, y: colour((x + 2 * y) % 16)),
    'any-1-used-0.bmp': bmp(9, 2, lambda x, y: [(0, 0, 0), (255, 255, 255)][(x + y) % 2]),
    'any-1.bmp': bmp(13, 3, lambda x, y: [(255, 255, 255), (0, 0, 0)][(3 * x + y) % 2]),
    'any-rle8.bmp': bmp(11, 4, lambda x, y: colour((x // 4 + y) if x % 5 else 9 + x + y)),
    'any-rle8-padding.bmp': bmp(5, 2, lambda x, y: colour(x // 2 + 3 * y)),
    'any-rle4-absolute.bmp': bmp(7, 2, lambda x, y: colour((x + y) % 7 if y or x < 5 else 6)),
    'any-rle4-turns.bmp': bmp(5, 1, lambda x, y: colour((1, 2)[x % 2])),
    'any-rle4.bmp': bmp(7, 3, lambda x, y: colour((4, 3, 2, 1, 0)[(x + y) % 5 if x > 2 else 4])),
}


def decoded(data):
    """(width, height, bits, palette, pixels top row first) of an output."""
    offset, = struct.unpack_from('<I', data, 10)
    width, height, _, bits = struct.unpack_from('<iiHH', data, 18)
    entries = 16 if bits == 4 else 256
    palette = [tuple(data[54 + 4 * i:54 + 4 * i + 3]) for i in range(entries)]
    row_bytes = (width * bits + 31) // 32 * 4
    pixels = []
    for stored in range(height):
        row = data[offset + stored * row_bytes:offset + (stored + 1) * row_bytes]
        indexes = [(row[x // 2] >> (0 if x % 2 else 4)) & 15 for x in range(width)] if bits == 4 else list(row[:width])
        pixels.insert(0, [palette[i] for i in indexes])
    return width, height, bits, palette, pixels


def brightness(entry):
    blue, green, red = entry
    return round(1.5 * blue) + 2 * green + red   # Python rounds halves to even, as the program does


def check(name, source, options, output):
    width, height, bits, palette, pixels = decoded(output)
    top_down = struct.unpack_from('<i', source, 22)[0] < 0
    offset, = struct.unpack_from('<I', source, 10)
    row_bytes = (3 * width + 3) // 4 * 4
    wanted = []
    for stored in range(height):
        row = [tuple(source[offset + stored * row_bytes + 3 * x:offset + stored * row_bytes + 3 * x + 3]) for x in range(width)]
        wanted.append(row) if top_down else wanted.insert(0, row)
    assert pixels == wanted, f'{name} {options}: pixels differ'
    colours = len({p for row in wanted for p in row})
    assert bits == (4 if colours <= 16 and '--no-four-bit' not in options else 8), f'{name} {options}: {bits} bits'
    if '--placement none' not in options:
        searched = palette[:16 if colours <= 16 else 256]
        order = sorted(range(len(searched)), key=lambda i: (brightness(searched[i]), i))
        darkest = [brightness(searched[i]) for i in order[:2]]
        at = [brightness(palette[0]), brightness(palette[1])]
        assert sorted(at) == darkest, f'{name} {options}: indexes 0 and 1 are not the darkest'
        dos = '--placement dos' in options
        assert (at[0] <= at[1]) if dos else (at[1] <= at[0]), f'{name} {options}: placement'


os.makedirs(folder, exist_ok=True)
for name, data in pictures.items():
    with open(os.path.join(folder, name), 'wb') as file:
        file.write(data)
lines = ['# The reviewed cases that every face checks: a picture of this folder, the options, and the\n',
         '# SHA-256 of the output, or the refusal line with {} for the FILE. Made by tools/make-cases.py.\n']
def twin_output(name, options):
    """The command line's output for the 24-bit twin of an --any-bmp picture."""
    twin = twins[name]
    source = pictures[twin] if isinstance(twin, str) else twin
    run = subprocess.run([cli, *options.replace('--any-bmp', '').split(), '--dest', '-', '-'], input=source, capture_output=True)
    return source, run.stdout


for name in sorted(pictures):
    # A picture of another depth without --any-bmp, and then with it.
    for options in [''] + ['--any-bmp ' + o if o else '--any-bmp' for o in OPTIONS] if name.startswith('any-') or name in refused_by_any else OPTIONS:
        run = subprocess.run([cli, *options.split(), '--dest', '-', name], cwd=folder, capture_output=True)
        if run.returncode == 0:
            source = pictures[name]
            if name in twins:
                source, wanted = twin_output(name, options)
                assert run.stdout == wanted, f'{name} {options}: not the output of its 24-bit twin'
            check(name, source, options, run.stdout)
            expected = 'sha256 ' + hashlib.sha256(run.stdout).hexdigest()
        else:
            assert run.stdout == b'' and run.returncode == 1, f'{name} {options}: {run.returncode}'
            expected = run.stderr.decode().splitlines()[0].replace(name, '{}')
        lines.append(f'{name}\t{options}\t{expected}\n')
with open(os.path.join(folder, 'cases.tsv'), 'w') as table:
    table.writelines(lines)
print(f'{len(lines) - 2} cases, {len(pictures)} pictures')
