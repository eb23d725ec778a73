#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: a few small files each.

    make_seeds.py DIR

makes DIR/hueblend, DIR/rleview, DIR/platform and DIR/image.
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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for target, seeds in (("hueblend", hueblend_seeds()),
                          ("rleview", rleview_seeds()),
                          ("platform", platform_seeds()),
                          ("image", image_seeds())):
        d = os.path.join(sys.argv[1], target)
        os.makedirs(d, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
