#!/usr/bin/python3
# Makes the pictures in this folder once, with the tools modders use (ImageMagick, libjpeg's jpegtran)
# and by hand where no tool writes the variant; each NAME.expected.png holds the pixels an outside
# reader (Pillow, cross-checked with ImageMagick where both read the file) finds in NAME. Needs
# imagemagick, libjpeg-turbo-progs and python3-pil; the tests read only the files it leaves.
import io, os, struct, subprocess, zlib
from PIL import Image

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = 13, 7
CONVERT = "/usr/bin/convert"


def source(colours):
    """A picture of W x H in `colours` colours, each row and column different."""
    im = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            k = (x * 3 + y * 5) % colours
            im.putpixel((x, y), ((k * 97) % 256, (k * 53 + 40) % 256, (255 - k * 31) % 256))
    return im


def magick(name):
    out = subprocess.run([CONVERT, name, "-depth", "8", "RGBA:-"], check=True, capture_output=True).stdout
    return Image.frombytes("RGBA", (W, H), out)


def expected(name, reader=None):
    im = (reader or Image.open)(name).convert("RGBA")
    if reader is None and not name.endswith(".tga"):  # ImageMagick must read the file as Pillow does
        assert magick(name).tobytes() == im.tobytes(), name + ": ImageMagick and Pillow differ"
    im.save(name.rsplit(".", 1)[0] + ".expected.png")


def bmp(name, bits, pixels_row, palette, colours_used, compression=0, data=None):
    """A BMP with a 40-byte head; `pixels_row(y)` gives row y (top first) as bytes before padding."""
    if data is None:
        rows = b""
        for y in reversed(range(H)):
            row = pixels_row(y)
            rows += row + b"\0" * (-len(row) % 4)
        data = rows
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    head = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, compression, len(data), 2835, 2835, colours_used, 0)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + head + pal + data)


def rle4(indices):
    """RLE4 rows (bottom first): runs of two alternating indices, and absolute stretches."""
    out = b""
    for y in reversed(range(H)):
        row = indices[y]
        out += bytes((4, row[0] << 4 | row[1]))  # a run: four pixels alternating two indices
        rest = row[4:]
        packed = bytes((rest[i] << 4 | (rest[i + 1] if i + 1 < len(rest) else 0)) for i in range(0, len(rest), 2))
        out += bytes((0, len(rest))) + packed + b"\0" * (len(packed) % 2)
        out += b"\0\0"
    return out + b"\0\1"


# ---- BMP: the OS/2 head with three-byte palette entries, as ImageMagick's BMP2 writes it
for bits, colours in ((1, 2), (4, 16), (8, 40)):
    src = source(colours).quantize(colours, dither=Image.Dither.NONE)
    src.save("src.png")
    subprocess.run([CONVERT, "src.png", "-type", "Palette", "BMP2:os2_%d.bmp" % bits], check=True)
    expected("os2_%d.bmp" % bits)

# ---- BMP: run-length coded; ImageMagick writes RLE8, RLE4 by hand
subprocess.run([CONVERT, "src.png", "-compress", "RLE", "BMP3:rle8.bmp"], check=True)
expected("rle8.bmp")
pal16 = [((k * 97) % 256, (k * 53 + 40) % 256, (255 - k * 31) % 256) for k in range(16)]
idx = [[(x * 3 + y * 5) % 16 for x in range(W)] for y in range(H)]
for y in range(H):  # the run's pixels as rle4() codes them
    idx[y][2], idx[y][3] = idx[y][0], idx[y][1]
bmp("rle4.bmp", 4, None, pal16, 16, compression=2, data=rle4(idx))
expected("rle4.bmp", magick)  # Pillow 9.4 loses the last pixel of an odd stretch

# ---- BMP: true colour that carries a palette as well (allowed; the pixels do not use it)
bmp("rgb24_palette.bmp", 24, lambda y: b"".join(bytes((b, g, r)) for r, g, b in (pal16[idx[y][x]] for x in range(W))),
    pal16, 16)
expected("rgb24_palette.bmp")
bmp("rgb16_palette.bmp", 16,
    lambda y: b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in
                       (pal16[idx[y][x]] for x in range(W))), pal16, 16)
expected("rgb16_palette.bmp", magick)  # Pillow widens five bits by a shift alone: 31 to 248

# ---- BMP: indices past the palette's four colours (refused; no expected pixels)
bmp("index_past_palette.bmp", 8, lambda y: bytes(idx[y][x] % 10 for x in range(W)), pal16[:4], 4)

# ---- TGA: 32 bits whose head counts no alpha bits, fourth bytes 0. The format's own document says such
# a picture has no alpha; ImageMagick 6.9 and Pillow 9.4 take the bytes as alpha all the same (wholly
# transparent), so their colours are the oracle and the alpha is the head's.
tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 32, 0x20)
tga += b"".join(bytes((b, g, r, 0)) for y in range(H) for r, g, b in (pal16[idx[y][x]] for x in range(W)))
open("tga32_no_alpha_bits.tga", "wb").write(tga)
im = magick("tga32_no_alpha_bits.tga")
assert im.convert("RGB").tobytes() == Image.open("tga32_no_alpha_bits.tga").convert("RGB").tobytes()
im.putalpha(255)
im.save("tga32_no_alpha_bits.expected.png")

# ---- PNG: the pixel data's chunk with a CRC that does not match it (refused by name)
buf = io.BytesIO()
source(16).save(buf, "PNG")
png = bytearray(buf.getvalue())
at = png.index(b"IDAT")
length = struct.unpack(">I", png[at - 4:at])[0]
png[at + 4 + length] ^= 0x01
open("bad_crc.png", "wb").write(png)

# ---- JPEG: arithmetic coded, the same coefficients as a Huffman-coded file (so the same pixels)
source(40).resize((W * 3, H * 3)).save("src.ppm")
subprocess.run("cjpeg -quality 90 src.ppm > huffman.jpg", shell=True, check=True)
subprocess.run("jpegtran -arithmetic huffman.jpg > arith.jpg", shell=True, check=True)
expected("arith.jpg", lambda n: Image.open("huffman.jpg"))
# ---- JPEG: progressive, a refinement scan's bit positions not following the scan before (refused)
subprocess.run("cjpeg -quality 90 -progressive src.ppm > progressive.jpg", shell=True, check=True)
jpg = bytearray(open("progressive.jpg", "rb").read())
scans = [i for i in range(len(jpg) - 1) if jpg[i] == 0xFF and jpg[i + 1] == 0xDA]
last = scans[-1]  # the last scan refines; its Ah/Al byte ends its head
head_end = last + 2 + (jpg[last + 2] << 8 | jpg[last + 3])
jpg[head_end - 1] = 0x32  # Ah 3, Al 2: bits no scan before coded
open("progressive_damaged.jpg", "wb").write(jpg)
for f in ("src.png", "src.ppm", "huffman.jpg", "progressive.jpg"):
    os.remove(f)

# ---- TGA: run-length coded with eight alpha bits, as ImageMagick writes it
im = source(16).convert("RGBA")
im.putdata([(r, g, b, (x * 20) % 256) for (r, g, b, _), x in zip(im.getdata(), range(W * H))])
im.save("src.png")
subprocess.run([CONVERT, "src.png", "-compress", "RLE", "tga_rle_alpha.tga"], check=True)
# ImageMagick 6.9 stores the top row first while the head says bottom first, and reads its own file back
# as it meant it; by the head (as Pillow and the format's document read it) the picture stands upside down.
assert magick("tga_rle_alpha.tga").tobytes() == im.tobytes()
expected("tga_rle_alpha.tga", Image.open)
os.remove("src.png")
