#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: a few small files each.

    make_seeds.py DIR

makes DIR/NAME for each target fuzz_NAME, from the function NAME_seeds
here (a target without one starts from an empty corpus).
"""
import io
import os
import struct
import sys


def tga(image_type, width, height, depth, body, descriptor=0, image_id=b"",
        color_map=None):
    cmap_type, cmap_len, cmap_bits, cmap_data = 0, 0, 0, b""
    if color_map is not None:
        cmap_type, cmap_bits = 1, 24
        cmap_len = len(color_map) // 3
        cmap_data = color_map
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), cmap_type,
                         image_type, 0, cmap_len, cmap_bits, 0, 0, width,
                         height, depth, descriptor)
    return header + image_id + cmap_data + body


def pixels(n, depth):
    size = depth // 8
    return bytes((i * 37 + k * 91) & 0xFF for i in range(n) for k in range(size))


def rle(n, depth):
    """Alternating raw and run packets covering n pixels."""
    size = depth // 8
    out, done, raw = b"", 0, True
    while done < n:
        count = min(3, n - done)
        if raw:
            out += bytes([count - 1]) + pixels(count, depth)
        else:
            out += bytes([0x80 | (count - 1)]) + pixels(1, depth)
        done += count
        raw = not raw
    return out


def hueblend_seeds():
    return {
        "small.tga": tga(2, 4, 3, 24, pixels(12, 24)),
        "wide.tga": tga(2, 40, 2, 24, pixels(80, 24)),
        "top_first.tga": tga(2, 3, 3, 24, pixels(9, 24), descriptor=0x20),
        "short.tga": tga(2, 8, 8, 24, pixels(5, 24)),
        "header_only.tga": tga(2, 2, 2, 24, b""),
    }


def rleview_seeds():
    return {
        "rle24.tga": tga(10, 5, 3, 24, rle(15, 24)),
        "rle16.tga": tga(10, 4, 4, 16, rle(16, 16)),
        "rle32.tga": tga(10, 3, 2, 32, rle(6, 32)),
        "across_rows.tga": tga(10, 3, 3, 24, bytes([0x88]) + pixels(1, 24)),
        "with_id.tga": tga(10, 2, 2, 24, rle(4, 24), image_id=b"ID"),
        "truncated.tga": tga(10, 8, 8, 24, rle(5, 24)),
        "uncompressed.tga": tga(2, 2, 2, 24, pixels(4, 24)),
    }


def image_seeds():
    """Small pictures of the formats a person brings, written by Pillow and
    ImageMagick's TGA as the image library reads it: each decoder and each
    colour path of the image module (alpha, 16 bits, grey, palette, CMYK,
    an orientation tag, a file that ends early)."""
    from PIL import Image

    rgb = Image.new("RGB", (24, 16))
    rgb.putdata([(x * 10, y * 15, (x * y) & 0xFF) for y in range(16)
                 for x in range(24)])

    def saved(im, fmt, **kw):
        out = io.BytesIO()
        im.save(out, fmt, **kw)
        return out.getvalue()

    exif = Image.Exif()
    exif[0x0112] = 6  # Orientation: turned a quarter clockwise
    jpeg = saved(rgb, "JPEG", quality=80)
    return {
        "rgb.jpg": jpeg,
        "cut.jpg": jpeg[:len(jpeg) - 60],
        "progressive.jpg": saved(rgb, "JPEG", progressive=True),
        "turned.jpg": saved(rgb, "JPEG", exif=exif.tobytes()),
        "cmyk.jpg": saved(rgb.convert("CMYK"), "JPEG"),
        "rgba.png": saved(rgb.convert("RGBA"), "PNG"),
        "grey16.png": saved(rgb.convert("L").convert("I"), "PNG"),
        "palette.gif": saved(rgb.convert("P"), "GIF"),
        "rgb.tif": saved(rgb, "TIFF"),
        "rgb.webp": saved(rgb, "WEBP", quality=50),
        "rgb.bmp": saved(rgb, "BMP"),
        "rgb.ppm": saved(rgb, "PPM"),
        "rgb.tga": tga(2, 4, 3, 24, pixels(12, 24), descriptor=0x20),
    }


def call(n, ax=0, bx=0, cx=0, dx=0, si=0, di=0, ds=0, es=0):
    # op 10: INT n with the registers, carry and zero clear.
    return bytes([10, n]) + struct.pack("<8H", ax, bx, cx, dx, si, di, ds,
                                        es) + b"\0\0"


def platform_seeds():
    out = lambda port, v: bytes([1, 3]) + struct.pack("<HB", port, v)
    outw = lambda port, v: bytes([2, 3]) + struct.pack("<HH", port, v)
    inb = lambda port: bytes([0, 3]) + struct.pack("<H", port)
    poke = lambda seg, off, v: bytes([7, 0xFF]) + struct.pack("<HHB", seg, off, v)
    fill = lambda seg, off, v, n: bytes([9, 0xFF]) + struct.pack("<HHHH", seg,
                                                                 off, v, n)
    return {
        "mode13.bin": call(0x10, ax=0x0013) + fill(0xA000, 0, 0x0F0F, 64) +
                      out(0x3C8, 1) + out(0x3C9, 63) + inb(0x3DA),
        "unchained.bin": call(0x10, ax=0x0013) + outw(0x3C4, 0x0604) +
                         outw(0x3D4, 0xE317) + outw(0x3C4, 0x0F02) +
                         fill(0xA000, 0xFFF0, 0x1234, 16),
        "timer.bin": out(0x43, 0x36) + out(0x40, 0x10) + out(0x40, 0x00) +
                     bytes([4]) + poke(0x0000, 0x20, 0x55),
        # the target's file "D" opened by a name in memory, then 200 bytes
        # read into an object of 16
        "read.bin": poke(0x0050, 0, ord("D")) +
                    call(0x21, ax=0x3D00, ds=0x0050, dx=0) +
                    bytes([12, 16]) +
                    bytes([11, 0x21]) + struct.pack("<8H", 0x3F00, 5, 200, 0,
                                                    0, 0, 0, 0) + b"\0\0" +
                    bytes([0, 0, 0, 0]),
        # a name handed to DOS to open, then a read into the same object
        "dos.bin": bytes([12, 16]) +
                   bytes([11, 0x21]) + struct.pack("<8H", 0x3D00, 0, 0, 0, 0,
                                                   0, 0, 0) + b"\0\0" +
                   bytes([0, 0, 0, 0]) +
                   bytes([11, 0x21]) + struct.pack("<8H", 0x3F00, 5, 16, 0,
                                                   0, 0, 0, 0) + b"\0\0" +
                   bytes([0, 0, 0, 0]),
        "text.bin": call(0x10, ax=0x0E41) + call(0x21, ax=0x0200, dx=0x42) +
                    poke(0xB800, 0, 0x43) + call(0x10, ax=0x0200, dx=0x1850),
    }


def words(*ws):
    """Words between NULs, as the targets that take words read them."""
    return b"\0".join(w.encode() if isinstance(w, str) else w for w in ws)


def runs(n, depth):
    """Run packets of 128 pixels (the last shorter) covering n pixels."""
    out = b""
    while n > 0:
        count = min(128, n)
        out += bytes([0x80 | (count - 1)]) + pixels(1, depth)
        n -= count
    return out


def tga_form_seeds():
    return {
        "hueblend.tga": tga(2, 320, 2, 24, pixels(640, 24), descriptor=0x20),
        "hueblend_bottom_first.tga": tga(2, 320, 1, 24, pixels(320, 24)),
        "hueblend_short.tga": tga(2, 640, 2, 24, pixels(700, 24),
                                  descriptor=0x20),
        "rleview.tga": tga(10, 319, 199, 24, runs(319 * 199, 24)),
        "rleview16.tga": tga(10, 320, 200, 16, runs(320 * 200, 16)),
        "rleview_raw.tga": tga(10, 4, 2, 24, rle(8, 24)),
        "rleview_cut.tga": tga(10, 319, 199, 24, runs(300 * 199, 24)),
        "mapped.tga": tga(1, 2, 2, 8, bytes(4), color_map=pixels(4, 24)),
        "png.tga": b"\x89PNG\r\n\x1a\n" + bytes(24),
    }


def tga_writer_seeds():
    head = lambda how, w, h: struct.pack("<BHH", how, w, h)
    return {
        "hueblend.bin": head(0, 0, 3) + pixels(7, 24),
        "hueblend640.bin": head(2, 0, 1) + pixels(5, 24),
        "rleview.bin": head(1, 0, 0) + pixels(11, 24),
        "rleview_runs.bin": head(5, 7, 3) + bytes([200, 1, 2, 3, 0, 9, 9, 9]),
    }


def options_seeds():
    return {
        "run.bin": b"\0" + words("--png", "out.png", "--blend=mean",
                                  "hueblend", "PIC.TGA"),
        "keys.bin": b"\0" + words("--keys", "Enter,@1.5:Esc,a\\,b",
                                   "--time-limit=0.25", "--speed", "max",
                                   "rleview"),
        "link.bin": b"\2" + words("--headless", "--", "-x", "/y"),
        "report.bin": b"\0" + words("--report", "s.png", "--report-json=f",
                                     "--adapter", "ega", "colchart"),
        "prepare.bin": b"\0" + words("prepare", "--fill", "--background",
                                      "#336699", "rleview", "in.jpg",
                                      "OUT.TGA"),
        "values.bin": b"\0" + words("--time-limit", "18446744.073709551615",
                                     "51,102,153", "fA0", "grey"),
    }


def psf1(height, glyphs, table=b""):
    mode = (0x02 if table else 0) | (0x01 if len(glyphs) > 256 else 0)
    return bytes([0x36, 0x04, mode, height]) + b"".join(glyphs) + table


def psf2(height, glyphs, table=b""):
    header = struct.pack("<8I", 0x864AB572, 0, 32, 1 if table else 0,
                         len(glyphs), height, height, 8)
    return header + b"".join(glyphs) + table


def font_psf_seeds():
    glyph = lambda g, h: bytes((g * 7 + r * 13) & 0xFF for r in range(h))
    table1 = b"".join(struct.pack("<HH", 0x2500 + g if g else 0x41, 0xFFFF)
                      for g in range(256))
    table2 = b"".join("\u263a".encode() + b"\xfeA\xcc\x81\xff" if g == 1 else
                      chr(0x41 + g % 26).encode() + b"\xff" for g in range(8))
    return {
        "psf1.psf": psf1(16, [glyph(g, 16) for g in range(256)]),
        "psf1_table.psf": psf1(8, [glyph(g, 8) for g in range(256)], table1),
        "psf2_table.psf": psf2(18, [glyph(g, 18) for g in range(8)], table2),
    }


def dos_names_seeds():
    return {
        "names.bin": b"\3" + words("my photo.tga", "a" * 90 + ".tga",
                                    "r\xc3\xa9sum\xc3\xa9.jpeg",
                                    "sub\\PIC.TGA", "..\\A.TGA",
                                    "D:\\MYPHOT~1.TGA"),
        "paths.bin": b"\x09" + words("x y", "C:\\Sub\\deeper\\X",
                                      ".\\pic.tga", "\\photo.tga",
                                      "Deeper\\..\\..\\sub\\PIC.tga"),
        "same_stem.bin": b"\4" + words("long name.tga", "long name2.tga",
                                        "long\tname.tga", ".hidden file"),
    }


def page_seeds():
    return {
        "keys.bin": b"\x30" + words("LOGO.TGA", "Enter", "a", "ArrowUp",
                                     "\xc3\xa9", "Pause", "c"),
        "line.bin": b"\0" + words("  PIC.TGA\t/x  y ", "F10", "Shift", " "),
        "long.bin": b"\0" + words("A" * 130),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, make in globals().items():
        if not name.endswith("_seeds"):
            continue
        d = os.path.join(sys.argv[1], name[:-len("_seeds")])
        os.makedirs(d, exist_ok=True)
        for file, data in make().items():
            with open(os.path.join(d, file), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
