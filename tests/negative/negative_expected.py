# Expected Negative pixels, worked out from the engine formulas in double precision
# (the drift guard, a threshold test, on the float luma the engine compares).
# Prints the rows of negative_cases.inc: python3 negative_expected.py > negative_cases.inc
# With "hud" it prints the HUD numbers the tests quote instead.
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, sat, pixel_case_row  # noqa: E402

DEFAULTS = dict(density=0.0, densityScale=0, emulsionChem=0, dmaxArch=0, baseTint=0.3, chemicalLinkage=0.15,
                stability=1.0, neutralBias=0.2, inertia=0.4, edgeKnee=0.75, shine=0.5, shadowProt=0.2)

def luma(r, g, b): return 0.2126*r + 0.7152*g + 0.0722*b

def luma_f32(r, g, b):
    # The engine's float luma, for threshold tests that sit on a float boundary.
    r, g, b = f32(r), f32(g), f32(b)
    return f32(f32(f32(f32(0.2126)*r) + f32(f32(0.7152)*g)) + f32(f32(0.0722)*b))

def knee(s, p):
    return s if s <= p else p + (1 - p)*math.tanh((s - p)/(1 - p))

def negative(R, G, B, **kw):
    """Unclamped result (fin) and the absorbed pixel (proc)."""
    p = dict(DEFAULTS); p.update(kw)
    X = (R, G, B)
    Y = max(luma(R, G, B), 0.00001)
    w0 = (10**p['density'] - 1)/9 if p['densityScale'] == 1 else p['density']
    kodak = p['emulsionChem'] == 0
    ba = (0.02, 0.30, 0.95) if kodak else (0.25, 0.55, 0.30)
    Dm = (3.2, 2.4, 2.0) if p['dmaxArch'] == 0 else (2.1, 2.9, 2.5)
    decay = 0.618034**(2*Y)
    d = [1.1 - X[i] + ba[i]*p['baseTint']*decay*(1 + 3*p['chemicalLinkage']) for i in range(3)]
    l = 6*p['chemicalLinkage']
    if kodak:
        c = [d[0] + (0.15*d[1] + 0.05*d[2])*l, d[1] + (0.35*d[0] + 0.10*d[2])*l, d[2] + (0.15*d[0] + 0.30*d[1])*l]
    else:
        f4 = 0.30*max(d[1], d[2])
        c = [d[0] + (0.45*d[1] + 0.25*d[2] - f4)*l, d[1] + (0.12*d[0] + 0.18*d[2])*l, d[2] + (0.08*d[0] + 0.12*d[1])*l]
    c = [Dm[i]*math.tanh(c[i]/Dm[i]) for i in range(3)]
    sunya = min(max(Y/0.12, 0), 1)**(2.5*p['shadowProt'])
    weight = w0*max(1 - Y, 0)**(2.5*p['inertia'])*sunya
    proc = [X[i]*math.exp(-weight*c[i]) for i in range(3)]
    s_in = sat(*X)
    sat_ratio = knee(sat(*proc), p['edgeKnee'])/s_in if s_in > 0.001 else 1.0
    nm = (1 - p['stability']) + s_in*p['stability']
    fr = (1 - nm) + sat_ratio*nm
    res = [Y + (X[i] - Y)*fr for i in range(3)]
    Yp = luma(*proc)
    # The guard compares the float luma with the float 0.0001.
    drift = luma_f32(*proc) > f32(0.0001)
    dc = [proc[i]/Yp if drift else 1.0 for i in range(3)]
    nb = p['neutralBias']*(1 - s_in)
    dr = [res[i]*((1 - nb) + dc[i]*nb) for i in range(3)]
    fin = [proc[i]*(1 - p['shine']) + dr[i]*p['shine'] for i in range(3)]
    return fin, proc, Yp

def clamp01(v): return min(max(v, 0.0), 1.0)

def next_f32(v): return struct.unpack('f', struct.pack('I', struct.unpack('I', struct.pack('f', v))[0] + 1))[0]

def guard_red(g, b):
    """Smallest float red whose float luma with (g, b) reaches the drift guard's 0.0001."""
    r = f32(1.8e-4)
    while luma_f32(r, g, b) < f32(0.0001): r = next_f32(r)
    return r

GUARD_R = guard_red(8e-5, 6e-5)
assert luma_f32(GUARD_R, 8e-5, 6e-5) == f32(0.0001)
GUARD_R_UP = next_f32(GUARD_R)
assert luma_f32(GUARD_R_UP, 8e-5, 6e-5) > f32(0.0001)

cases = [
    ("grey 0.5 at density 0", (0.5, 0.5, 0.5), {}),
    ("defaults: knee and drift move a saturated pixel", (0.8, 0.4, 0.2), {}),
    ("defaults with shine 0: untouched", (0.8, 0.4, 0.2), dict(shine=0)),
    ("density 0, low saturation: the drift alone acts", (0.5, 0.45, 0.4), {}),
    ("density 0, above the knee pivot: the knee alone acts", (0.9, 0.1, 0.05), dict(neutralBias=0)),
    ("density 1 linear", (0.8, 0.4, 0.2), dict(density=1)),
    ("density 1 linear, shine 0", (0.8, 0.4, 0.2), dict(density=1, shine=0)),
    ("density 1 linear, shine 1", (0.8, 0.4, 0.2), dict(density=1, shine=1)),
    ("density units 0.5: w0 0.2403", (0.3, 0.5, 0.7), dict(density=0.5, densityScale=1)),
    ("density units 1: w0 1", (0.3, 0.5, 0.7), dict(density=1, densityScale=1)),
    ("density units 2: w0 11", (0.3, 0.5, 0.7), dict(density=2, densityScale=1)),
    ("linear 2 against units 2", (0.3, 0.5, 0.7), dict(density=2)),
    ("Kodak chemistry, Kodak D-Max", (0.6, 0.5, 0.3), dict(density=1.5)),
    ("Fuji chemistry, Kodak D-Max", (0.6, 0.5, 0.3), dict(density=1.5, emulsionChem=1)),
    ("Kodak chemistry, Fuji D-Max", (0.6, 0.5, 0.3), dict(density=1.5, dmaxArch=1)),
    ("Fuji chemistry, Fuji D-Max", (0.6, 0.5, 0.3), dict(density=1.5, emulsionChem=1, dmaxArch=1)),
    ("Fuji linkage with blue above green", (0.2, 0.3, 0.8), dict(density=1.5, emulsionChem=1, chemicalLinkage=0.4)),
    ("D-Max saturates dense dyes", (0.05, 0.1, 0.08), dict(density=2, densityScale=1, chemicalLinkage=0.5, shadowProt=0)),
    ("no linkage, no base tint", (0.6, 0.5, 0.3), dict(density=1, chemicalLinkage=0, baseTint=0)),
    ("full base tint", (0.6, 0.5, 0.3), dict(density=1, baseTint=1)),
    ("shadow protection 0: full absorption", (0.06, 0.05, 0.03), dict(density=1, shadowProt=0)),
    ("shadow protection 0.2", (0.06, 0.05, 0.03), dict(density=1)),
    ("shadow protection 1", (0.06, 0.05, 0.03), dict(density=1, shadowProt=1)),
    ("above 0.12 luma the protection is off", (0.3, 0.2, 0.1), dict(density=1, shadowProt=1)),
    ("inertia 1.5 spares the mid-tones", (0.6, 0.5, 0.3), dict(density=1, inertia=1.5)),
    ("inertia 0.1", (0.6, 0.5, 0.3), dict(density=1, inertia=0.1)),
    ("stability 0: neutrals follow the ratio", (0.6, 0.5, 0.3), dict(density=1, stability=0)),
    ("stability 0.5", (0.6, 0.5, 0.3), dict(density=1, stability=0.5)),
    ("neutral bias 1", (0.55, 0.5, 0.45), dict(density=1, neutralBias=1)),
    ("knee pivot 0.1", (0.9, 0.3, 0.2), dict(density=1, edgeKnee=0.1)),
    ("knee pivot 0.9", (0.9, 0.3, 0.2), dict(density=1, edgeKnee=0.9)),
    ("near-black drift guard", (0.05, 0.02, 0.01), dict(density=2, densityScale=1, shadowProt=0)),
    # Luma exactly 0.0001 in float (0.2126 R + 0.7152 G + 0.0722 B): the drift stays off;
    # one float step higher it acts.
    ("drift guard: processed luma 0.0001 keeps it off", (GUARD_R, 8e-5, 6e-5), dict(shine=1, neutralBias=1)),
    ("drift guard: one float step above, it acts", (GUARD_R_UP, 8e-5, 6e-5), dict(shine=1, neutralBias=1)),
    ("out of range source clamps", (1.5, 0.5, -0.2), dict(density=1)),
    ("negative luma takes the 0.00001 floor", (0.8, -0.25, 0.05), dict(density=1)),
    ("negative grey clamps to 0", (-0.2, -0.2, -0.2), {}),
]

def row(name, rgb, kw):
    fin, _, _ = negative(*rgb, **kw)
    o = [clamp01(v) for v in fin]
    return pixel_case_row(name, rgb, kw, o, repr, lambda v: ("%.7ef" if 0 < abs(v) < 0.001 else "%.7ff") % v,
                          lambda v: "%.9g" % v)

if len(sys.argv) > 1 and sys.argv[1] == "hud":
    # Box geometry: (W, hudSize) -> columns and rows (counted upward) of the box.
    for W, H, s in [(801, 100, 1), (1920, 300, 1), (1920, 480, 2), (1920, 300, 0.5)]:
        b = (W/1920)*s
        bw, bh, m = int(220*b), int(150*b), int(60*b)
        bx, by = W - m - bw, H - m - bh
        print("W", W, "H", H, "size", s, "bw", bw, "bh", bh, "m", m, "x", bx, bx + bw, "y", H - 1 - (by + bh), H - 1 - by)
    # Curve rows at W 1920, H 300, size 1: white rows (counted upward) of a column.
    for x, p in [(1640, 0.75), (1750, 0.75), (1860, 0.75), (1860, 0.5), (1805, 0.5)]:
        W, H, bw, bh, bx, by = 1920, 300, 220, 150, 1640, 90
        nx = (x - bx)/bw
        rows = [y for y in range(H) if by <= H - 1 - y <= by + bh and abs((by + bh - (H - 1 - y))/bh - knee(nx, p)) < 0.015]
        print("column", x, "pivot", p, "curve", knee(nx, p), "white rows", rows)
    # Dimmed and unclamped box pixels.
    for rgb, kw in [((0.8, 0.4, 0.2), {}), ((3.0, 0.1, 0.1), dict(density=1, shine=0)),
                    ((50.0, -14.5, 0.0), dict(density=2, densityScale=1, shine=0, shadowProt=0))]:
        fin, proc, _ = negative(*rgb, **kw)
        print(rgb, kw, "0.3 fin", ["%.9g" % (0.3*v) for v in fin])
else:
    for c in cases:
        print(row(*c))
