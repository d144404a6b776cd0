# Writes the seed corpus: the documented line cases, a few screens, and far-apart end points.
import os, struct, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
cases = [
    (16, 16, 5, 7, 5, 7), (16, 16, 0, 0, 3, 0), (16, 16, 0, 0, 2, 2), (16, 16, 0, 0, 4, 2),
    (16, 16, 2, 5, 0, 0), (16, 16, 0, 0, 0, -3), (40, 30, 10, 1, 13, 20), (40, 30, 30, 3, 8, 10),
    (1024, 768, -1000000000, 5, 1000000000, 6), (7, 5, -2**31, -2**31, 2**31 - 1, 2**31 - 1),
    (1, 1, 0, 0, 0, 0), (1023, 767, 1023, 767, -5, -9), (4096, 4096, 4095, 0, 0, 4095),
]
def encode(side):  # the 16-bit value the target maps to this side: 1 + (v*v >> 20)
    return next(v for v in range(65536) if 1 + ((v * v) >> 20) == side)

for i, (w, h, x0, y0, x1, y1) in enumerate(cases):
    with open(os.path.join(out, "seed-%02d" % i), "wb") as f:
        f.write(struct.pack("<HHiiii", encode(w), encode(h), x0, y0, x1, y1))
