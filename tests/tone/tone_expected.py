# Expected Tone pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as the record holds them).
# Prints the rows of tone_cases.inc: python3 tone_expected.py > tone_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, dye_from_hue as dye, gate_mask, trinity, sat, cushion, pixel_case_row  # noqa: E402

DEFAULTS = dict(engine=0, gamut=0, skinSafe=1, hiComp=1, toningStrength=0.0, colorDirection=3.0, edgeKnee=0.85,
                axisProtection=0.0, inertia=0.3, densityLink=0.3, shadowGate=0.0, highlightGate=1.0,
                gateSmoothness=0.5, mix=1.0)


def tone(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k, v in p.items():
        if isinstance(v, float): p[k] = f32(v)
    R, G, B = f32(R), f32(G), f32(B)
    c = (R, G, B)
    L = max(trinity(R, G, B), 0.00001)
    gm = 1.5 if p['gamut'] == 1 else (2.5 if p['gamut'] >= 2 else 1.0)
    axis = 1 + (math.sqrt(max(sat(R, G, B), 0.001)) - 1) * p['axisProtection']
    ST, HT, SM = p['shadowGate'], p['highlightGate'], p['gateSmoothness']
    gate = gate_mask(ST, HT, SM, L)
    inertia = 1 + ((1 - min(L, 0.999)) ** 2 - 1) * p['inertia']
    w = gate * inertia * axis * p['toningStrength'] * gm * 0.45
    if p['skinSafe'] > 0:
        w *= 1 - min(0.85, max(0, R - B) * 1.8)
    d = dye(p['colorDirection'])
    E = p['engine']
    if E == 0:
        res = [ci - di * w * (1 - min(ci, 1)) for ci, di in zip(c, d)]
    elif E == 1:
        v = [ci + (di - 1) * 0.25 * w for ci, di in zip(c, d)]
        delta = trinity(*v) - L
        res = [vi - delta for vi in v]
    elif E == 2:
        e = [ci * math.exp(-di * w) for ci, di in zip(c, d)]
        Le = max(trinity(*e), 0.00001)
        res = [ei * (L / Le) for ei in e]
    else:
        t = 1 - L
        hg = t * t * (3 - 2 * t)
        if E == 3:
            res = [ci - di * w * (1 - ci) * hg for ci, di in zip(c, d)]
        else:
            res = [ci - di * w * hg for ci, di in zip(c, d)]
    s = sat(*res)
    pk = p['edgeKnee']
    r = 1 - pk
    s2 = s if (s <= pk or r < 0.001) else pk + r * math.tanh((s - pk) / r)
    k = s2 / max(0.001, s)
    res = [L + (x - L) * k for x in res]
    if p['hiComp'] > 0:
        res = [cushion(x, 0.92, 0.08) for x in res]
    dw = p['densityLink'] * w * max(1.1 - L, 0)
    res = [x * math.exp(-dw * (1.1 - x)) for x in res]
    return [max(ci + (x - ci) * p['mix'], 0.0) for ci, x in zip(c, res)]


CASES = [
    ("strength 0: grey stays", (0.5, 0.5, 0.5), {}),
    ("strength 0: black becomes luma-floor grey", (0.0, 0.0, 0.0), {}),
    ("strength 0: near-grey pulled towards luma", (0.5, 0.5, 0.4996), {}),
    ("strength 0: gamut knee compresses saturation", (0.9, 0.1, 0.05), {}),
    ("strength 0: cushion above 0.92", (1.5, 1.2, 1.0), {}),
    ("strength 0, no cushion: no clamp at 1", (1.5, 1.2, 1.0), {'hiComp': 0}),
    ("mix 0 writes the source floored", (-0.2, 0.5, 1.5), {'toningStrength': 2.0, 'mix': 0.0}),
    ("subtractive linear", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'skinSafe': 0}),
    ("liquid delta", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'skinSafe': 0, 'engine': 1}),
    ("exponential ratio", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'skinSafe': 0, 'engine': 2}),
    ("soft mask volume", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'skinSafe': 0, 'engine': 3}),
    ("full dye stain", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'skinSafe': 0, 'engine': 4}),
    ("skin safe scales the weight", (0.4, 0.3, 0.2), {'toningStrength': 1.0, 'engine': 4}),
    ("direction 1.5, strength 2", (0.3, 0.5, 0.6), {'toningStrength': 2.0, 'colorDirection': 1.5}),
    ("direction 0", (0.3, 0.5, 0.6), {'toningStrength': 1.5, 'colorDirection': 0.0, 'engine': 4}),
    ("direction 4.5 wraps", (0.3, 0.5, 0.6), {'toningStrength': 1.5, 'colorDirection': 4.5, 'engine': 3}),
    ("Rec.2020 weight x1.5", (0.6, 0.4, 0.3), {'toningStrength': 0.8, 'engine': 2, 'gamut': 1}),
    ("DWG weight x2.5", (0.6, 0.4, 0.3), {'toningStrength': 0.8, 'engine': 2, 'gamut': 2}),
    ("axis protection spares a low-saturation pixel", (0.5, 0.48, 0.45),
     {'toningStrength': 2.0, 'axisProtection': 1.0, 'engine': 4, 'skinSafe': 0}),
    ("shadow gate closes", (0.2, 0.2, 0.19),
     {'toningStrength': 2.0, 'shadowGate': 0.5, 'gateSmoothness': 0.1, 'engine': 4}),
    ("highlight gate half open", (0.7, 0.7, 0.65),
     {'toningStrength': 2.0, 'highlightGate': 0.7, 'gateSmoothness': 0.2, 'engine': 4, 'skinSafe': 0}),
    ("inertia 1 in the shadows", (0.1, 0.08, 0.12), {'toningStrength': 1.0, 'inertia': 1.0, 'engine': 4}),
    ("inertia 0", (0.1, 0.08, 0.12), {'toningStrength': 1.0, 'inertia': 0.0, 'engine': 4}),
    ("density link 1", (0.3, 0.35, 0.4), {'toningStrength': 2.0, 'densityLink': 1.0, 'engine': 4}),
    ("density link lifts a channel above 1.1", (1.6, 0.2, 0.1),
     {'toningStrength': 1.0, 'densityLink': 1.0, 'hiComp': 0, 'skinSafe': 0, 'colorDirection': 0.0, 'engine': 4}),
    ("knee at 0.5 with strength", (0.8, 0.3, 0.1), {'toningStrength': 1.0, 'edgeKnee': 0.5, 'engine': 1}),
    ("knee 1 does not compress", (0.9, 0.1, 0.05), {'edgeKnee': 1.0}),
    ("negative channel floored", (-0.3, 0.4, 0.5), {'toningStrength': 1.0, 'engine': 4, 'hiComp': 0}),
    ("half mix", (0.4, 0.3, 0.2), {'toningStrength': 2.0, 'engine': 3, 'mix': 0.5}),
    # Its unfloored luma is -0.001124: Liquid Delta restores the floored one even at
    # strength 0, lifting every channel by 0.001134; Subtractive Linear does not.
    ("strength 0, liquid delta lifts a luma below the floor", (-0.01, 0.002, 0.0), {'engine': 1, 'edgeKnee': 1.0}),
    ("strength 0, subtractive keeps a luma below the floor", (-0.01, 0.002, 0.0), {'engine': 0, 'edgeKnee': 1.0}),
]


def cstr(v):
    return repr(v) if isinstance(v, int) else '%.9g' % v


def cfloat(v):
    s = '%.9g' % v
    return (s if ('.' in s or 'e' in s) else s + '.0') + 'f'


if __name__ == '__main__':
    for name, rgb, kw in CASES:
        print(pixel_case_row(name, rgb, kw, tone(*rgb, **kw), cstr, cfloat, cfloat))
