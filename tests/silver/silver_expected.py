# Expected Silver pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of silver_cases.inc: python3 silver_expected.py > silver_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, clamp, cushion, pixel_case_row  # noqa: E402

DEFAULTS = dict(gamut=0, redWeight=0.236, greenWeight=0.618, blueWeight=0.3, crosstalk=0.15, punch=0.1,
                pivot=0.382, bias=0.0, silverMode=1)


def n_lum(R, G, B, gamut):
    if gamut == 1:
        luma = 0.2627 * R + 0.6780 * G + 0.0593 * B
    else:
        luma = 0.2126 * R + 0.7152 * G + 0.0722 * B
    log_p = {2: 0.336, 3: 0.391, 4: 0.280}.get(gamut, 0.0)
    return clamp((luma - log_p / 2) / (1 - log_p / 2), 0.0, 1.0) if log_p > 0 else luma


def punch_curve(v, lum, punch, pivot):
    piv = max(pivot, 0.01)
    p_adj = punch * math.exp(-(lum - pivot) ** 2 / 0.07639) + 1
    return max(v / piv, 0.000001) ** p_adj * piv


def silver(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in ('gamut', 'silverMode'):
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    n = n_lum(R, G, B, p['gamut'])
    if not p['silverMode']:
        return [clamp(c, 0.0, 1.0) for c in (R, G, B)]
    dr, dg, db = (max(1 - c, 0.000001) for c in (R, G, B))
    ct = p['crosstalk'] * 0.333
    r_mix = dr * (1 - 2 * ct) + (dg + db) * ct
    g_mix = dg * (1 - 2 * ct) + (dr + db) * ct
    b_mix = db * (1 - 2 * ct) + (dr + dg) * ct
    wr, wg, wb = p['redWeight'], p['greenWeight'], p['blueWeight']
    total_w = max(wr + wg + wb, 0.001)
    d = (r_mix * wr + g_mix * wg + b_mix * wb) / total_w
    d = d ** (1 + 1.618 * p['bias'])
    s = max(1 - d, 0.000001)
    fs = punch_curve(s, n, p['punch'], p['pivot'])
    fs = cushion(fs, 0.97, 0.03)
    return [clamp(fs, 0.0, 1.0)] * 3


CASES = [
    ("defaults on a mid colour", (0.6, 0.4, 0.2), {}),
    ("a neutral keeps its value at punch 0", (0.5, 0.5, 0.5), dict(punch=0)),
    ("a neutral keeps its value at any crosstalk and weights", (0.3, 0.3, 0.3), dict(punch=0, crosstalk=1, redWeight=1, greenWeight=0.1, blueWeight=0.7)),
    ("a neutral at the defaults", (0.2, 0.2, 0.2), {}),
    ("black is 1e-6 at punch 0", (0, 0, 0), dict(punch=0)),
    ("crosstalk 0", (0.8, 0.3, 0.1), dict(crosstalk=0)),
    ("crosstalk 1", (0.8, 0.3, 0.1), dict(crosstalk=1)),
    ("red layer only", (0.8, 0.3, 0.1), dict(redWeight=1, greenWeight=0, blueWeight=0, crosstalk=0, punch=0)),
    ("green layer only", (0.8, 0.3, 0.1), dict(redWeight=0, greenWeight=1, blueWeight=0, crosstalk=0, punch=0)),
    ("blue layer only", (0.8, 0.3, 0.1), dict(redWeight=0, greenWeight=0, blueWeight=1, crosstalk=0, punch=0)),
    ("all weights 0: white through the punch", (0.8, 0.3, 0.1), dict(redWeight=0, greenWeight=0, blueWeight=0)),
    ("all weights 0, pivot 0.8", (0.3, 0.3, 0.3), dict(redWeight=0, greenWeight=0, blueWeight=0, pivot=0.8, punch=1)),
    ("bias -0.5: exponent 0.191", (0.6, 0.4, 0.2), dict(bias=-0.5)),
    ("bias 0.5: exponent 1.809", (0.6, 0.4, 0.2), dict(bias=0.5)),
    ("punch 1: the pivot itself stays", (0.382, 0.382, 0.382), dict(punch=1, crosstalk=0)),
    ("punch 1 near the pivot", (0.45, 0.4, 0.35), dict(punch=1)),
    ("punch 1 far from the pivot barely acts", (0.95, 0.9, 0.92), dict(punch=1)),
    ("pivot 0 is floored at 0.01", (0.3, 0.2, 0.1), dict(pivot=0, punch=1)),
    ("pivot 1", (0.7, 0.6, 0.5), dict(pivot=1, punch=1)),
    ("Rec.709: no log pivot", (0.4, 0.4, 0.4), dict(gamut=0, punch=1, pivot=0.6)),
    ("Rec.2020: its own luma weights, no log pivot", (0.7, 0.3, 0.6), dict(gamut=1, punch=1, pivot=0.6)),
    ("DWG: log pivot 0.336", (0.4, 0.4, 0.4), dict(gamut=2, punch=1, pivot=0.6)),
    ("LogC3: log pivot 0.391", (0.4, 0.4, 0.4), dict(gamut=3, punch=1, pivot=0.6)),
    ("LogC4: log pivot 0.280", (0.4, 0.4, 0.4), dict(gamut=4, punch=1, pivot=0.6)),
    ("Rec.709: luma above 1 stays unclamped", (1.6, 1.6, 0.2), dict(gamut=0, punch=1, pivot=1, crosstalk=0, redWeight=0, greenWeight=0, blueWeight=1)),
    ("LogC3: luma above 1 is clamped", (1.6, 1.6, 0.2), dict(gamut=3, punch=1, pivot=1, crosstalk=0, redWeight=0, greenWeight=0, blueWeight=1)),
    ("the 3% knee", (0.99, 0.985, 0.98), dict(punch=0)),
    ("above 1: density floor, then the knee", (1.5, 1.2, 1.1), {}),
    ("negative channels: densities above 1, silver floored at 1e-6", (-0.5, -0.3, -0.4), {}),
    ("silver mode off: the source, clamped", (1.4, -0.2, 0.5), dict(silverMode=0)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 or (v != 0 and abs(v) < 1e-4) else ('%.9g' % v)


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, silver(*px, **kw), fmt))
