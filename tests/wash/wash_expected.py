# Expected Wash pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of wash_cases.inc: python3 wash_expected.py > wash_cases.inc
# and, with the argument hud, the HUD curve rows: python3 wash_expected.py hud > wash_hud_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import (  # noqa: E402
    f32, quintic as q, dye_from_hue, trinity, box_curve_rows, hud_curve_case_row, pixel_case_row)

DEFAULTS = dict(engine=0, strength=0.0, hue=3.0, reach=0.6, stability=0.0, shine=0.0, skinProt=1,
                highlightGate=1.0, gateSoft=0.2, mix=1.0)


def normalised_dye(hue):
    d = dye_from_hue(hue)
    n = max(0.01, sum(d) / 2)
    return [c / n for c in d]


def wash(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in ('engine', 'skinProt'):
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    src = (R, G, B)
    Y = max(trinity(R, G, B), 0.00001)
    d = normalised_dye(p['hue'])
    mx, mn = max(src), min(src)
    sat = (mx - mn) / mx if mx > 0.0001 else 0.0
    w = (1 - math.exp(-Y * Y / (p['reach'] + 0.01))) * p['strength']
    w *= 1 + (math.sqrt(sat) - 1) * p['stability']
    if p['skinProt'] > 0:
        w *= 1 - min(0.85, max(0.0, R - B) * 1.8)
    eng = p['engine'] if 0 <= p['engine'] <= 3 else 4
    u = 1 - Y
    hg = u * u * (3 - 2 * u)
    if eng == 0:
        res = [c - dc * w * 0.45 * (1 - min(c, 1)) for c, dc in zip(src, d)]
    elif eng == 1:
        res = [c * math.exp(-dc * w * 0.6) for c, dc in zip(src, d)]
        rl = trinity(*res)
        res = [c * (Y / max(0.01, rl)) for c in res]
    elif eng == 2:
        res = [c - dc * w * 0.5 * (1 - c) * hg for c, dc in zip(src, d)]
    elif eng == 3:
        res = [c - dc * w * 0.55 * hg for c, dc in zip(src, d)]
    else:
        s = [c * math.exp(-dc * w * 1.2) for c, dc in zip(src, d)]
        ysub = max(trinity(*s), 0.0001)
        res = [sc + ((sc / ysub) * Y - sc) * p['shine'] for sc in s]
    hm = 1 - q(p['highlightGate'] - p['gateSoft'], p['highlightGate'] + p['gateSoft'], Y)
    o = [c + ((c + (rc - c) * hm) - c) * p['mix'] for c, rc in zip(src, res)]
    return [max(max(v, 0.005), 0.0) for v in o]


CASES = [
    # Strength 0 over the five engines (rendered with the HUD on, so no identity).
    ("subtractive, strength 0: only the toe", (0.002, 0.3, 0.8), dict(engine=0)),
    ("ratio lock, strength 0: grey 0.008 darkens by 0.8", (0.008, 0.008, 0.008), dict(engine=1)),
    ("ratio lock, strength 0: luma 0.005 halves", (0.02, 0.0025, 0.004), dict(engine=1)),
    ("ratio lock, strength 0: luma 0.01 and above untouched", (0.01, 0.01, 0.01), dict(engine=1)),
    ("ratio lock, strength 0: black rises to the toe", (0.0, 0.0, 0.0), dict(engine=1)),
    ("power curve, strength 0: only the toe", (0.004, 0.2, 0.6), dict(engine=2)),
    ("linear bottom, strength 0: only the toe", (0.7, 0.001, 0.3), dict(engine=3)),
    ("durallix, strength 0, shine 0: unchanged", (0.02, -0.0075, 0.0), dict(engine=4)),
    ("durallix, strength 0, shine 1: luma below 1e-4 darkens", (0.02, -0.0075, 0.0), dict(engine=4, shine=1)),
    ("durallix, strength 0, shine 1: luma above 1e-4 untouched", (0.3, 0.2, 0.1), dict(engine=4, shine=1)),
    # Each engine at work.
    ("subtractive on red", (0.4, 0.3, 0.2), dict(engine=0, strength=1)),
    ("subtractive, hue 2.5: dye 1.333, 0.667, 0", (0.4, 0.3, 0.2), dict(engine=0, strength=1, hue=2.5)),
    ("subtractive leaves channels above 1", (1.5, 0.3, 0.2), dict(engine=0, strength=2, hue=2.5)),
    ("ratio lock keeps the luma", (0.4, 0.3, 0.2), dict(engine=1, strength=1.5, hue=1)),
    ("power curve", (0.3, 0.25, 0.2), dict(engine=2, strength=2, hue=5)),
    ("power curve above 1 in a channel", (1.3, 0.2, 0.1), dict(engine=2, strength=1, hue=3)),
    ("linear bottom", (0.3, 0.25, 0.2), dict(engine=3, strength=2, hue=0)),
    ("durallix plain absorption", (0.4, 0.3, 0.2), dict(engine=4, strength=1, hue=4)),
    ("durallix half shine", (0.4, 0.3, 0.2), dict(engine=4, strength=1, hue=4, shine=0.5)),
    ("an unknown engine renders as durallix", (0.4, 0.3, 0.2), dict(engine=9, strength=1, hue=4, shine=0.5)),
    ("a negative engine renders as durallix", (0.4, 0.3, 0.2), dict(engine=-1, strength=1, hue=4, shine=0.5)),
    # Weight.
    ("reach 0.1 washes sooner", (0.3, 0.3, 0.3), dict(engine=3, strength=0.2, reach=0.1, skinProt=0)),
    ("reach 1 washes later", (0.3, 0.3, 0.3), dict(engine=3, strength=0.2, reach=1, skinProt=0)),
    ("stability 1 on grey: no wash, only the toe", (0.003, 0.003, 0.003), dict(engine=3, strength=2, stability=1)),
    ("stability 1 on grey 0.4: untouched", (0.4, 0.4, 0.4), dict(engine=3, strength=2, stability=1)),
    ("stability half on a coloured pixel", (0.2, 0.4, 0.1), dict(engine=3, strength=2, stability=0.5)),
    ("skin safe lowers the weight on warm pixels", (0.6, 0.4, 0.3), dict(engine=3, strength=1, hue=1)),
    ("skin safe off", (0.6, 0.4, 0.3), dict(engine=3, strength=1, hue=1, skinProt=0)),
    ("skin safe at its 0.85 cap", (0.9, 0.3, 0.1), dict(engine=3, strength=1, hue=1)),
    # Highlight gate at its defaults: 1 up to luma 0.8, 0.5 at 1, 0 at 1.2.
    ("gate open at luma 0.8", (0.8, 0.8, 0.8), dict(engine=4, strength=1, skinProt=0)),
    ("gate half at luma 1", (1.0, 1.0, 1.0), dict(engine=4, strength=1, skinProt=0)),
    ("gate closed at luma 1.2", (1.2, 1.2, 1.2), dict(engine=4, strength=1, skinProt=0)),
    ("gate 0.6, softness 0.05", (0.62, 0.62, 0.62), dict(engine=4, strength=1, skinProt=0, highlightGate=0.6, gateSoft=0.05)),
    # Master mix.
    ("mix half", (0.4, 0.3, 0.2), dict(engine=4, strength=2, hue=2, mix=0.5)),
    ("mix 0: the source raised to the toe", (0.001, 0.5, 1.7), dict(engine=4, strength=2, mix=0)),
    ("negative channels rise to the toe", (-0.3, 0.2, 0.1), dict(engine=0, strength=1)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 else ('%.9g' % v)


# HUD at 1920 x 1080, default box: the rows (counted upward) of one column that the
# box draws white, from the highlight gate and the shadow-reach curve.
def hud_rows(x, settings):
    p = dict(DEFAULTS)
    p.update(settings)

    def heights(nx):
        g = 1 - q(p['highlightGate'] - p['gateSoft'], p['highlightGate'] + p['gateSoft'], nx)
        i = 1 - math.exp(-nx * nx / (p['reach'] + 0.01))
        return (g, i)
    return box_curve_rows(x, heights)


HUD_CASES = [
    ("right edge, defaults: gate 0.5, reach 0.8059", 1860, {}),
    ("right edge, reach 0.1: 0.9999", 1860, dict(reach=0.1)),
    ("right edge, reach 1: 0.628", 1860, dict(reach=1)),
    ("left edge: gate 1, reach 0", 1640, {}),
    ("middle: gate 1, reach 0.336", 1750, {}),
    ("gate 0.6 softness 0.05 at nx 0.6", 1772, dict(highlightGate=0.6, gateSoft=0.05)),
]

if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == 'hud':
        for name, x, kw in HUD_CASES:
            print(hud_curve_case_row(name, kw, x, hud_rows(x, kw), fmt))
    else:
        for name, px, kw in CASES:
            print(pixel_case_row(name, px, kw, wash(*px, **kw), fmt))
