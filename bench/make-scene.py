#!/usr/bin/env python3
"""Writes the renderer benchmark scene: N triangles, each line eight vertex values per corner
(x y z u v nx ny nz, metres, camera at the origin looking down -z), plus one 256 x 256 RGB
texture. Usage: make-scene.py N OUT.txt OUT-texture.ppm

The scene: triangles about 1 m across scattered over 20 x 15 m, 5 to 45 m in front of the
camera; viewing window 1.0 x 0.75 at distance 1 (front plane 1, back plane 100); one
directional white light from (1, 1, 1); linear fog from 10 to 45 m; texture nearest, no
alpha; depth test on; 640 x 480 at 16 bits per pixel."""
import sys
n, out, tex = int(sys.argv[1]), sys.argv[2], sys.argv[3]
state = 12345
def rnd(m):
    global state
    state = (state * 1103515245 + 12345) & 0x7fffffff
    return (state >> 8) % m
with open(out, 'w') as f:
    f.write(f"{n}\n")
    for _ in range(n):
        cx, cy, cz = (rnd(2000) - 1000) / 100, (rnd(1500) - 750) / 100, -rnd(4000) / 100 - 5
        parts = []
        for _ in range(3):
            parts += [cx + (rnd(100) - 50) / 100, cy + (rnd(100) - 50) / 100, cz + (rnd(100) - 50) / 100,
                      rnd(256) / 256, rnd(256) / 256, 0.0, 0.6, 0.8]
        f.write(" ".join(f"{p:.4f}" for p in parts) + "\n")
with open(tex, 'wb') as f:
    f.write(b"P6\n256 256\n255\n")
    f.write(bytes(((x ^ y) & 0xF0) | (x >> 4) if c == 0 else (x * c + y) & 0xFF
                  for y in range(256) for x in range(256) for c in range(3)))
