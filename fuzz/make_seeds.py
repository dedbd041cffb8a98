#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/TARGET/.

Seeds are small files shaped like the test fixtures, so that a run starts from every branch
of a reader (each BMP depth and RLE, .x frames, materials, normals and coordinates, mono and
stereo WAV, ...). Files of the generated base folder are taken where they are small.
Usage: fuzz/make_seeds.py [BASE]   (BASE: a built base folder, default build/base)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BASE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "base")


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def base_file(path):
    with open(os.path.join(BASE, path), "rb") as f:
        return f.read()


def crlf(text):
    return text.replace("\n", "\r\n")


# ---- Images ----------------------------------------------------------------------------------

def bmp(bits, w, h, px, palette, compression=0, rle=b""):
    if compression:
        data = rle
    else:
        row = ((w * bits + 31) // 32) * 4
        data = b""
        for y in range(h - 1, -1, -1):
            r = bytearray(row)
            for x in range(w):
                v = px[y * w + x]
                if bits == 1:
                    r[x // 8] |= (v & 1) << (7 - x % 8)
                elif bits == 4:
                    r[x // 2] |= (v & 15) << (0 if x % 2 else 4)
                elif bits == 8:
                    r[x] = v
                elif bits == 16:
                    r[2 * x:2 * x + 2] = struct.pack("<H", v & 0x7FFF)
                elif bits == 24:
                    r[3 * x:3 * x + 3] = bytes([v & 255, v >> 8 & 255, v >> 16 & 255])
                elif bits == 32:
                    r[4 * x:4 * x + 4] = bytes([v & 255, v >> 8 & 255, v >> 16 & 255, 0])
            data += bytes(r)
    offset = 14 + 40 + 4 * len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, len(data), 2835, 2835,
                       len(palette), 0)
    return head + info + b"".join(struct.pack("<I", c) for c in palette) + data


def bmps():
    w, h = 5, 3
    idx = [i % 4 for i in range(w * h)]
    rgb = [(0x102030 * (i + 1)) & 0xFFFFFF for i in range(w * h)]
    pal = [0x000000, 0xFF8040, 0x00FF00, 0x0000FF]
    out = {}
    for bits in (1, 4, 8):
        out["bmp%d" % bits] = bmp(bits, w, h, idx, pal[: 2 if bits == 1 else 4])
    for bits in (16, 24, 32):
        out["bmp%d" % bits] = bmp(bits, w, h, rgb, [])
    # RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
    rle = bytes([3, 1, 0, 3, 2, 1, 2, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1])
    out["bmp8rle"] = bmp(8, w, h, [], pal, 1, rle)
    return out


def pcx(w, h, pixels, palette=None):
    head = bytearray(128)
    head[0:4] = bytes([10, 5, 1, 8])
    head[4:12] = struct.pack("<HHHH", 0, 0, w - 1, h - 1)
    head[65] = 1
    head[66:68] = struct.pack("<H", w + (w & 1))
    head[68:70] = struct.pack("<H", 1)
    body = bytearray()
    for y in range(h):
        row = pixels[y * w:(y + 1) * w] + ([0] if w & 1 else [])
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 63:
                run += 1
            if run > 1 or row[x] >= 0xC0:
                body += bytes([0xC0 | run, row[x]])
            else:
                body.append(row[x])
            x += run
    pal = palette or [(i, 255 - i, (i * 7) & 255) for i in range(256)]
    return bytes(head) + bytes(body) + b"\x0c" + b"".join(bytes(c) for c in pal)


def pcxs():
    out = {}
    out["small"] = pcx(6, 4, [(x * 40 + y) % 256 for y in range(4) for x in range(6)])
    # A counter strip: 13 separators (255) in the first row, digits between them.
    w = 13 * 4 + 1
    first = [255 if x % 4 == 0 and x < 52 else 7 for x in range(w)]
    rest = [(x // 4) * 3 % 250 for x in range(w)] * 5
    out["counter"] = pcx(w, 6, first + rest)
    out["transparent"] = pcx(4, 4, [0, 0, 9, 9, 0, 9, 9, 0, 9, 0, 0, 9, 9, 9, 0, 0])
    return out


def ppms():
    return {
        "p6": b"P6\n# comment\n2 2\n255\n" + bytes(range(12)),
        "p3": b"P3\n2 1\n255\n255 0 0  0 255 0\n",
    }


# ---- Models ----------------------------------------------------------------------------------

CUBE_X = """xof 0302txt 0032
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; }
Header { 1; 0; 1; }
// a unit square and a triangle, with normals, coordinates and two materials
Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;; }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Child {
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,2,0,1;; }
  Mesh Square {
    5;
    0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 0.0; 0.0;, 0.5; 2.0; 0.0;;
    2;
    4; 0, 1, 2, 3;,
    3; 0, 4, 1;;
    MeshNormals { 1; 0.0; 0.0; -1.0;; 2; 4; 0, 0, 0, 0;, 3; 0, 0, 0;; }
    MeshTextureCoords { 5; 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;, 0.5; -1.0;; }
    MeshMaterialList {
      2; 2; 0, 1;;
      { Red }
      Material { 0.0; 0.0; 1.0; 0.5;; 0.0; 0.0; 0.0; 0.0;; -200.0; 0.0; 300.0;; TextureFilename { "t.bmp"; } }
    }
  }
  }
}
"""

# One mesh placed by reference in nested frames, a named material, an unplaced library.
SHARED_X = """xof 0303txt 0032
Material Shiny { 1.0; 0.5; 0.25; 1.0;; 8.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;;
  TextureFilename { "maps\\RED_.BMP"; } }
Library {
  Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3; 0, 1, 2;, 2; 0, 1;;
    MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }
    MeshNormals { 1; 0;0;-1;; 2; 3; 0, 0, 0;, 2; 0, 0;; }
    MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } { Shiny } } }
}
Frame Left {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -5,0,0,1;; }
  { Tri }
  Frame Inner { { Tri } { Missing } }
}
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; }
"""


def chunk(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body


def model_3ds(triangles, name=b"object"):
    verts = []
    faces = []
    for t in triangles:
        base = len(verts)
        verts.extend(t)
        faces.append((base, base + 1, base + 2))
    vbody = struct.pack("<H", len(verts)) + b"".join(struct.pack("<fff", *v) for v in verts)
    fbody = struct.pack("<H", len(faces)) + b"".join(struct.pack("<HHHH", a, b, c, 7) for a, b, c in faces)
    mesh = chunk(0x4100, chunk(0x4110, vbody) + chunk(0x4120, fbody))
    obj = chunk(0x4000, name + b"\0" + mesh)
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + chunk(0x3D3D, obj))


GROUND = [((-10.0, 0.0, -10.0), (10.0, 0.0, -10.0), (10.0, 1.0, 10.0)),
          ((-10.0, 0.0, -10.0), (10.0, 1.0, 10.0), (-10.0, 2.0, 10.0)),
          ((-1.0, 0.0, -1.0), (1.0, 3.0, 0.0), (0.0, 0.0, 1.0))]


def map_m3d():
    # Two triangles, listed in the four middle cells; every other cell empty.
    tris = [(-1000, 0, -1000, 1000, 0, -1000, 1000, 50, 1000), (-1000, 0, -1000, 1000, 50, 1000, -1000, 90, 1000)]
    tblock = b"".join(struct.pack("<9i", *t) for t in tris)
    cells = [0] * 16384
    lists = b""
    first = len(tblock) + 16384 * 4
    for row, col in ((63, 63), (63, 64), (64, 63), (64, 64)):
        cells[row * 128 + col] = first + len(lists)
        lists += struct.pack("<iii", 2, 0, 36)
    width = 4000
    head = b"d3m." + struct.pack("<iiiI", 0, len(tblock), width, 0x1234) + bytes(44)
    return head + tblock + b"".join(struct.pack("<i", c) for c in cells) + lists


# ---- Sounds and clips ------------------------------------------------------------------------

def wav(channels, rate, bits, frames, extra=b""):
    n = frames * channels * bits // 8
    if bits == 8:
        data = bytes((i * 37) & 255 for i in range(n))
    else:
        data = b"".join(struct.pack("<h", (i * 997) % 65536 - 32768) for i in range(n // 2))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + chunk_riff(b"fmt ", fmt) + extra + chunk_riff(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk_riff(cid, body):
    pad = b"\0" if len(body) & 1 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def wavs():
    return {
        "mono8": wav(1, 11025, 8, 40),
        "mono16": wav(1, 22050, 16, 40),
        "stereo8": wav(2, 11025, 8, 30, chunk_riff(b"LIST", b"INFOtest")),
        "stereo16": wav(2, 44100, 16, 30),
    }


def y4m():
    w, h = 8, 8
    frame = bytes((i * 3) & 255 for i in range(w * h)) + bytes([128]) * (w * h // 2)
    return b"YUV4MPEG2 W8 H8 F30:1 Ip A1:1 C420jpeg\n" + (b"FRAME\n" + frame) * 3


# ---- Text files ------------------------------------------------------------------------------

INPUT_SCRIPT = """# a little of everything
1 key 28 down
2 key 28 up
3 char a 30
4 char space
5 text hello
10 mouse 100 200
11 button left down
12 button left up
13 joy 1 connect
14 joy 1 axis x -32768
15 joy 1 button 3 down
16 joy 1 hat 0 9000
17 joy 1 hat 0 centre
18 joy 2 disconnect
"""

VISUAL_MODEL = "1|./t.bmp|./m.3ds|1|3|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|255|255|255|0|1|./m.3ds|0\n"
VISUAL_FRAMES = ("1|./t.bmp|./m.3ds|3|3|1|1|1|1|0|0|25000|1|2|3|4|5|6|7|8|9|10|11|12|255|128|0|0|2|./m.3ds|50\n"
                 "2|./t.bmp|./m.3ds|4|2|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|0|0|255|0|5|./m.3ds|0\n"
                 "3||./m.3ds|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0||0\n")
VISUAL_TEXTURED = ("1|./t.bmp|./missing.3ds|2|3|0|0|0|1|1|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|255|255|255|0|3||0\n"
                   "1|./t.bmp|./missing.3ds|5|7|0|0|0|0|0|0|100|0|0|0|0|0|0|0|0|0|0|0|0|255|255|255|0|6||0\n")


def main():
    images = bmps()
    for name, data in images.items():
        put("fuzz_xfile", name, b"\x01" + data)
    for name, data in ppms().items():
        put("fuzz_xfile", name, b"\x02" + data)
    put("fuzz_xfile", "cube_x", b"\x00" + CUBE_X.encode())
    put("fuzz_xfile", "hood_x", b"\x00" + base_file("data/hood0a.x"))
    put("fuzz_x", "cube_x", CUBE_X)
    put("fuzz_x", "hood_x", base_file("data/hood0a.x"))
    put("fuzz_x", "shared_x", SHARED_X)

    for name, data in wavs().items():
        put("fuzz_wav", name, data)
        put("fuzz_media", name + ".wav", data)
    put("fuzz_media", "clip.y4m", y4m())

    for name, data in pcxs().items():
        put("fuzz_pcx", name, data)
        for kind in range(2, 7):
            put("fuzz_aspects", "%s_%d" % (name, kind), bytes([kind]) + data)
    put("fuzz_aspects", "bmp_background", b"\x05" + images["bmp24"])
    put("fuzz_aspects", "camera", b"\x00" + base_file("cameras/default_.03d"))
    m3ds = model_3ds(GROUND)
    put("fuzz_aspects", "visual_model", b"\x01" + crlf(VISUAL_MODEL).encode() + b"\0FILE\0" + m3ds)
    put("fuzz_aspects", "visual_frames", b"\x01" + crlf(VISUAL_FRAMES).encode() + b"\0FILE\0" + m3ds)
    put("fuzz_aspects", "visual_texture", b"\x01" + crlf(VISUAL_TEXTURED).encode() + b"\0FILE\0" + images["bmp8"])

    put("fuzz_3ds", "ground", m3ds)
    put("fuzz_3ds", "default", base_file("3dsfiles/default_.3ds"))
    put("fuzz_boundary", "ground", b"\x00" + m3ds)
    put("fuzz_boundary", "flipped", b"\x01" + model_3ds(GROUND[:1]))
    put("fuzz_m3d", "small", map_m3d())

    put("fuzz_text_files", "script", b"\x00" + INPUT_SCRIPT.encode())
    put("fuzz_text_files", "runmode", b"\x01" + crlf("./projects/myprj/default.prj\n1\n3\n0\n0\n").encode())
    put("fuzz_text_files", "globals", b"\x02" + crlf("1\n-2\n2147483647\n-2147483648\n\n7").encode())
    put("fuzz_text_files", "globals_lf", b"\x06" + b"10\n20\n30\n")
    state = struct.pack("<ii", 3, 1) + bytes(range(256)) * 1024 + struct.pack("<i", 5) * 2048
    put("fuzz_text_files", "state", b"\x03" + state)
    put("fuzz_text_files", "state_short", b"\x03" + struct.pack("<ii", 3, 1))

    put("fuzz_project", "default", base_file("projects/myprj/default.prj"))
    put("fuzz_pcx", "tree", base_file("images/demo/tree.pcx"))
    put("fuzz_font", "font8", base_file("data/font8.fnt"))
    put("fuzz_a3d", "barrel", base_file("3dshapes/demo/barrel.a3d"))
    put("fuzz_track", "default", base_file("tracks/default_.i3d"))
    for name in ("lamp", "gate", "race"):
        put("fuzz_brain", name, base_file("brains/demo/%s.brn" % name))
        put("fuzz_brain_backends", name, base_file("brains/demo/%s.brn" % name))
    put("fuzz_fields", "line", base_file("projects/myprj/default.prj")[:300])

    # Network receiver: layout bytes (last element, sync pattern, globals), then messages as
    # (u16 length, machine number and body) behind the layout's own session tag.
    body = struct.pack("<Hi", 2, 0) + bytes(range(53)) + struct.pack("<ii", 1, 1) + bytes(53)
    body += struct.pack("<iiiiii", -1, 2, 0, 5, 8, 6)
    put("fuzz_net", "blocks_and_globals", bytes([3, 0x33, 0x07, 3]) + struct.pack("<H", len(body)) + body)
    put("fuzz_net", "header_only", bytes([0, 0x02, 0x00, 0]) + struct.pack("<H", 2) + b"\x01\x00")


if __name__ == "__main__":
    main()
