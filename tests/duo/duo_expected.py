# Expected Duo pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of duo_cases.inc: python3 duo_expected.py > duo_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import (  # noqa: E402
    f32, clamp, quintic as q, dye_from_hue as dye, trinity, cushion, pixel_case_row)

DEFAULTS = dict(gamut=0, hueA=3.8, satA=0.4, rangeA=0.3, dyeA=0.4, pivot=0.35, smooth=0.5, hueB=1.0, satB=0.3,
                rangeB=0.5, dyeB=0.2, mix=1.0)


def zone(R, G, B, r_lum, g_m, hue, S, zone_range, D):
    dR, dG, dB = dye(hue)
    t_luma = trinity(dR, dG, dB)
    t_u = (dR - t_luma) * S * g_m
    t_v = (dB - t_luma) * S * g_m
    u = R - r_lum
    v = B - r_lum
    dist = math.sqrt((u - t_u) ** 2 + (v - t_v) ** 2 + 1e-10)
    e_range = zone_range * 0.45 * g_m
    if dist <= e_range:
        pull = 1.0
    else:
        p = 1 - clamp((dist - e_range) / (0.4 * g_m), 0.0, 1.0)
        pull = p * p * (3 - 2 * p)
    s_r = r_lum + u + (t_u - u) * pull
    s_b = r_lum + v + (t_v - v) * pull
    s_g = (r_lum - (0.236 * s_r + 0.146 * s_b)) / max(0.618, 0.00001)
    n = max(trinity(s_r, s_g, s_b), 0.00001)
    k = r_lum / n
    dye_scale = 1 / (1 + dist * D * 1.5 * pull)
    return [c * k * dye_scale for c in (s_r, s_g, s_b)]


def knee(c):
    # The Clinical Knee.
    return cushion(c, 0.92, 0.08)


def duo(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k != 'gamut':
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    r_lum = max(trinity(R, G, B), 0.00001)
    g_m = {0: 1.0, 1: 1.8}.get(p['gamut'], 2.5)
    za = zone(R, G, B, r_lum, g_m, p['hueA'], p['satA'], p['rangeA'], p['dyeA'])
    zb = zone(R, G, B, r_lum, g_m, p['hueB'], p['satB'], p['rangeB'], p['dyeB'])
    blend = q(p['pivot'] - p['smooth'], p['pivot'] + p['smooth'], r_lum)
    work = [a * (1 - blend) + b * blend for a, b in zip(za, zb)]
    final = [s * (1 - p['mix']) + w * p['mix'] for s, w in zip((R, G, B), work)]
    return [max(knee(c), 0.0) for c in final]


NEUTRAL = dict(satA=0, satB=0, dyeA=0, dyeB=0)
CASES = [
    ("defaults, a mid colour", (0.5, 0.4, 0.3), {}),
    ("defaults, a dark colour", (0.1, 0.08, 0.06), {}),
    ("defaults, a light colour", (0.8, 0.75, 0.7), {}),
    ("defaults, a saturated red", (0.9, 0.1, 0.1), {}),
    ("defaults, black", (0, 0, 0), {}),
    # Mix 0: the source through the Clinical Knee and the floor.
    ("mix 0: 1.0 comes out as 0.96", (1, 1, 1), dict(mix=0)),
    ("mix 0: negatives come out as 0", (-0.3, 0.5, -2), dict(mix=0)),
    ("mix 0: 0.92 and below unchanged", (0.92, 0.5, 0.1), dict(mix=0)),
    ("mix 0: far above 1", (3, 1.5, 0.95), dict(mix=0)),
    ("master mix half", (0.5, 0.4, 0.3), dict(mix=0.5)),
    # Saturation 0 pulls near-neutral pixels to grey at their own luma.
    ("saturation 0: a near-neutral pixel turns grey", (0.52, 0.5, 0.47), NEUTRAL),
    ("saturation 0: a dark near-neutral pixel", (0.12, 0.1, 0.09), NEUTRAL),
    ("saturation 0 with the dye sink", (0.52, 0.5, 0.47), dict(satA=0, satB=0)),
    # Range 0: the pull falls from 1 to 0 over a chroma distance of 0.4 g_m.
    ("range 0: chroma distance 0.05", (0.55, 0.4815534, 0.5), dict(rangeA=0, rangeB=0, **NEUTRAL)),
    ("range 0: chroma distance 0.2", (0.7, 0.4330097, 0.5), dict(rangeA=0, rangeB=0, **NEUTRAL)),
    ("range 0: chroma distance 0.4 is left alone", (0.9, 0.3563107, 0.5), dict(rangeA=0, rangeB=0, **NEUTRAL)),
    ("range 0 in Rec.2020: 0.4 is within 0.72", (0.9, 0.3563107, 0.5), dict(gamut=1, rangeA=0, rangeB=0, **NEUTRAL)),
    ("range 0 in DWG", (0.9, 0.3563107, 0.5), dict(gamut=2, rangeA=0, rangeB=0, **NEUTRAL)),
    # A pixel whose chroma is the target's: pull 1 and a dye sink of 1/(1 + 0.000015 D).
    ("on zone B's target", (0.4382, 0.5382, 0.4382), dict(pivot=0, smooth=0.01, hueB=1, satB=0.1, dyeB=1)),
    # Dye density 1 with the pull full.
    ("dye density 1", (0.6, 0.4, 0.3), dict(dyeA=1, dyeB=1, rangeA=1, rangeB=1)),
    ("dye density 0", (0.6, 0.4, 0.3), dict(dyeA=0, dyeB=0, rangeA=1, rangeB=1)),
    # Crossover.
    ("pivot 0.2, smooth 0.5: zone B at black already", (0, 0, 0), dict(pivot=0.2, smooth=0.5)),
    ("smooth 0.01: just below the pivot is zone A", (0.34, 0.34, 0.34),
     dict(smooth=0.01, satA=0.25, satB=0.25, rangeA=0.5, rangeB=0.5)),
    ("smooth 0.01: just above the pivot is zone B", (0.36, 0.36, 0.36),
     dict(smooth=0.01, satA=0.25, satB=0.25, rangeA=0.5, rangeB=0.5)),
    # Colour spaces scale the targets, the range and the softness.
    ("Rec.2020", (0.5, 0.4, 0.3), dict(gamut=1)),
    ("DWG", (0.5, 0.4, 0.3), dict(gamut=2)),
    ("a colour-space value outside the list acts as DWG", (0.5, 0.4, 0.3), dict(gamut=7)),
    # Hue directions and their wrap.
    ("hues 6 and 0", (0.4, 0.5, 0.6), dict(hueA=6, hueB=0, satA=0.5, satB=0.5, rangeA=1, rangeB=1)),
    ("hues 0 and 6 are the same directions", (0.4, 0.5, 0.6), dict(hueA=0, hueB=6, satA=0.5, satB=0.5, rangeA=1, rangeB=1)),
    ("hues 2.5 and 5.2", (0.4, 0.5, 0.6), dict(hueA=2.5, hueB=5.2, satA=0.5, satB=0.5, rangeA=1, rangeB=1)),
    # The knee after the zones.
    ("bright pixel through the knee", (1.2, 1.1, 0.95), {}),
]


def fmt(v):
    return '%.9g' % v


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, duo(*px, **kw), fmt))
