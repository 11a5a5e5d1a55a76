# Expected Ink pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of ink_cases.inc: python3 ink_expected.py > ink_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, quintic as q, soft_knee, sat, mix, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(redDensity=0.0, greenDensity=0.0, blueDensity=0.0, dMaxFloor=0.02, densityInertia=0.45,
                lumaIndependence=0.0, neutralStability=1.0, neutralDyeBias=0.0, dyeHueTint=0.0, baseTint=0.0,
                skinSafe=1, highlightGate=1.0, gateSoftness=0.2, gamutSoftKnee=0.88, masterMix=1.0)


def ink(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    src = (R, G, B)
    Y = max(trinity(R, G, B), 0.00001)
    D = (max(p['redDensity'] + p['dyeHueTint'], 0.0), p['greenDensity'], max(p['blueDensity'] - p['dyeHueTint'], 0.0))
    w = max(1 - Y, 0.0) ** (2.5 * p['densityInertia'])  # 0 ** 0 is 1
    s = sat(R, G, B)
    w *= mix(1.0, math.sqrt(s), p['neutralStability'])
    if p['skinSafe'] > 0:
        w *= 1 - min(0.85, max(0.0, R - B) * 1.8)
    d = [max(c * math.exp(-Dc * 1.6 * w), p['dMaxFloor']) for c, Dc in zip(src, D)]
    Yd = max(trinity(*d), 0.00001)
    bias = p['neutralDyeBias'] + s * (1 - p['neutralDyeBias'])
    inv = [mix(1.0, c / Yd, bias) * Y for c in d]
    sp = sat(*inv)
    k = p['gamutSoftKnee']
    knee = sp if sp <= k else k + (1 - k) * math.tanh((sp - k) / max(1 - k, 0.01))
    ratio = knee / max(sp, 0.001)
    inv = [Y + (c - Y) * ratio for c in inv]
    bal = [mix(a, b, p['lumaIndependence']) for a, b in zip(d, inv)]
    h = 1 - q(p['highlightGate'] - p['gateSoftness'], p['highlightGate'] + p['gateSoftness'], Y)
    res = [mix(c, b, h) for c, b in zip(src, bal)]
    wt = p['baseTint'] * max(1 - Y, 0.0)
    res = [mix(r, r * (1 - 0.12 * Dc), wt) for r, Dc in zip(res, D)]
    res = [1 - soft_knee(1 - r, 1, 0.03) for r in res]
    fin = [mix(c, r, p['masterMix']) for c, r in zip(src, res)]
    return [max(v, 0.0) for v in fin]


CASES = [
    ("defaults on grey 0.5: nothing to absorb", (0.5, 0.5, 0.5), {}),
    ("defaults lift black to the floor through the toe", (0.0, 0.0, 0.0), {}),
    ("red density on a saturated blue, skin off", (0.1, 0.3, 0.7), dict(redDensity=0.8, skinSafe=0)),
    ("all densities, stability 0", (0.2, 0.4, 0.3), dict(redDensity=0.5, greenDensity=0.7, blueDensity=0.3,
                                                         neutralStability=0)),
    ("grey with stability 1 gets no absorption", (0.3, 0.3, 0.3), dict(redDensity=1, greenDensity=1, blueDensity=1)),
    ("grey with stability 0.5 keeps half the weight", (0.3, 0.3, 0.3), dict(redDensity=1, neutralStability=0.5)),
    ("skin safe cuts the weight on a warm tone", (0.78, 0.57, 0.45), dict(redDensity=1, greenDensity=0.6)),
    ("skin safe off on the same tone", (0.78, 0.57, 0.45), dict(redDensity=1, greenDensity=0.6, skinSafe=0)),
    ("skin safe at its 85% cap", (0.9, 0.3, 0.1), dict(redDensity=1, blueDensity=1)),
    ("inertia 0 weighs a pixel above luma 1 fully (0^0 = 1)", (2.0, 1.0, 0.5),
     dict(redDensity=1, blueDensity=0.5, densityInertia=0, skinSafe=0, highlightGate=1, gateSoftness=1)),
    ("inertia 0.45 leaves luma above 1 unabsorbed", (2.0, 1.0, 0.5),
     dict(redDensity=1, blueDensity=0.5, skinSafe=0, gateSoftness=1)),
    ("high inertia concentrates in the shadows", (0.1, 0.05, 0.2), dict(blueDensity=1, densityInertia=1.5,
                                                                        neutralStability=0)),
    ("hue tint alone makes red density", (0.4, 0.3, 0.2), dict(dyeHueTint=0.3, skinSafe=0, neutralStability=0)),
    ("negative hue tint makes blue density", (0.4, 0.3, 0.2), dict(dyeHueTint=-0.4, neutralStability=0)),
    ("hue tint floors the red density at 0", (0.2, 0.3, 0.6), dict(redDensity=0.2, dyeHueTint=-0.5,
                                                                   neutralStability=0)),
    ("D-max floor holds absorbed channels", (0.05, 0.4, 0.03), dict(redDensity=1, greenDensity=1, blueDensity=1,
                                                                    dMaxFloor=0.2, neutralStability=0)),
    ("luma independence 1 keeps the source luma", (0.2, 0.5, 0.3), dict(redDensity=0.6, greenDensity=0.2,
                                                                        lumaIndependence=1, neutralStability=0)),
    ("luma independence 1 on grey with bias 0 gives Y", (0.4, 0.4, 0.4), dict(redDensity=1, lumaIndependence=1,
                                                                              neutralStability=0)),
    ("neutral dye bias 1 takes the full dye chromaticity", (0.4, 0.4, 0.4),
     dict(redDensity=1, lumaIndependence=1, neutralDyeBias=1, neutralStability=0)),
    ("gamut knee compresses a strong dye", (0.1, 0.6, 0.1), dict(greenDensity=1, redDensity=0, blueDensity=0,
                                                                 lumaIndependence=1, neutralDyeBias=1,
                                                                 neutralStability=0, gamutSoftKnee=0.5)),
    ("gamut knee 1 uses the floored range", (0.05, 0.3, 0.7), dict(redDensity=1, lumaIndependence=0.7,
                                                                   neutralDyeBias=0.6, gamutSoftKnee=1,
                                                                   neutralStability=0)),
    ("half luma independence", (0.25, 0.35, 0.15), dict(redDensity=0.4, blueDensity=0.9, lumaIndependence=0.5,
                                                        neutralStability=0.3)),
    ("highlight gate rolls off", (0.9, 0.85, 0.6), dict(redDensity=1, greenDensity=1, blueDensity=1,
                                                        densityInertia=0, neutralStability=0, highlightGate=0.7,
                                                        gateSoftness=0.15)),
    ("highlight gate closed above gate + softness", (0.95, 0.9, 0.9), dict(redDensity=1, highlightGate=0.5,
                                                                           gateSoftness=0.1, densityInertia=0,
                                                                           neutralStability=0)),
    ("base tint in the shadows", (0.2, 0.15, 0.1), dict(redDensity=0.5, blueDensity=1, baseTint=0.5,
                                                        neutralStability=0, skinSafe=0)),
    ("base tint is floored above luma 1", (4.0, 4.0, 4.0), dict(blueDensity=1, baseTint=0.5)),
    ("toe bends values just above 0", (0.02, 0.5, 0.01), dict(dMaxFloor=0)),
    ("the floor lifts a negative channel before the toe", (-0.2, 0.5, 0.5), dict(dMaxFloor=0)),
    ("toe sends values below -0.03 to 0 (gate closed)", (-0.2, 1.5, 1.5), dict(highlightGate=0.5, gateSoftness=0.1)),
    ("toe bends values between -0.03 and 0 (gate closed)", (-0.01, 1.5, 1.5),
     dict(highlightGate=0.5, gateSoftness=0.1)),
    ("base tint leaves a bright colour alone", (1.5, 1.2, 0.9), dict(redDensity=0.6, blueDensity=1, baseTint=0.5,
                                                                     neutralStability=0)),
    ("master mix half", (0.1, 0.3, 0.7), dict(redDensity=0.8, skinSafe=0, masterMix=0.5)),
    ("master mix 0 passes the source, floored", (-0.3, 1.5, 0.4), dict(redDensity=1, masterMix=0)),
    ("outputs above 1 stay above 1", (3.0, 2.0, 1.5), dict(greenDensity=1)),
    ("everything at once", (0.6, 0.35, 0.2), dict(redDensity=0.7, greenDensity=0.3, blueDensity=0.5,
                                                  dMaxFloor=0.05, densityInertia=0.8, lumaIndependence=0.4,
                                                  neutralStability=0.6, neutralDyeBias=0.3, dyeHueTint=0.1,
                                                  baseTint=0.3, highlightGate=0.8, gateSoftness=0.3,
                                                  gamutSoftKnee=0.6, masterMix=0.9)),
]


def fmt(v):
    return ('%.7f' % v) + 'f'


def num(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


if __name__ == '__main__':
    for name, src, kw in CASES:
        print(pixel_case_row(name, [float(c) for c in src], kw, ink(*src, **kw), num, fmt))
