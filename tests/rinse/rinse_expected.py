# Expected Rinse pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of rinse_cases.inc: python3 rinse_expected.py > rinse_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, clamp, dye_from_hue, gate_mask, cushion, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(engine=1, gamut=0, targetHue=3.0, extractStrength=0.0, inertia=0.4, densityComp=0.5,
                shadowGate=0.0, highlightGate=1.0, gateSmoothness=0.5)


def rinse(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        p[k] = f32(p[k])
    src = [f32(R), f32(G), f32(B)]
    push = p['extractStrength']
    c4 = p['gamut'] == 4
    l_base, l_off = (14.0, 11.0) if c4 else (13.0, 10.5)
    lin = [2.0 ** min(c * l_base - l_off, 126.0) for c in src]
    oL = max(trinity(*lin), 0.000001)
    r_lum = trinity(*src)
    log_p = {2: 0.336, 3: 0.391, 4: 0.280}.get(int(p['gamut']), 0.0)
    if log_p > 0:
        n = clamp((r_lum - 0.5 * log_p) / (1 - 0.5 * log_p), 0.0, 1.0)
    else:
        n = max(r_lum, 0.0)
    dye = dye_from_hue(p['targetHue'])
    if int(p['engine']) == 0:
        w = 1 + ((1 - min(n, 0.999)) ** 2 + 0.001 - 1) * p['inertia']
        ext = [(r_lum - d * r_lum) * push * w for d in dye]
        d_gain = push * p['densityComp'] * 1.8
        d_mod = 1 / max(1 + (d_gain * (1 - n) + 0.000001), 0.000001)
        res = [(c + e) * d_mod for c, e in zip(src, ext)]
    else:
        ink = [(1 - d) * push for d in dye]
        iv = 1 + (max(1 - oL, 0.0) - 1) * p['inertia']
        den = [l * math.exp(-k * 1.6 * iv) for l, k in zip(lin, ink)]
        dL = max(trinity(*den), 0.000001)
        bal = [min(d * (oL / dL), 3.4028235e38) for d in den]
        bal = [b + (d - b) * p['densityComp'] for b, d in zip(bal, den)]
        res = [(math.log2(max(b, 0.00001)) + l_off) / l_base for b in bal]
    res = [cushion(v, 0.96, 0.04) for v in res]
    sg, hg, sm = p['shadowGate'], p['highlightGate'], p['gateSmoothness']
    mask = gate_mask(sg, hg, sm, n)
    return [max(c + (r - c) * mask, 0.0) for c, r in zip(src, res)]


CASES = [
    ("engine 2 at push 0 returns mid grey", (0.5, 0.5, 0.5), {}),
    ("engine 2 at push 0: cushion above 0.96 at half mask", (1.2, 0.98, 0.4), {}),
    ("engine 2 at push 0: channels below the log floor come back at it", (-0.6, 0.3, 0.2),
     dict(shadowGate=0.3, gateSmoothness=0.3)),
    ("engine 1 at push 0 scales by 1/(1 + 1e-6)", (0.4, 0.6, 0.2), dict(engine=0)),
    ("engine 1 red target adds luma to green and blue", (0.5, 0.4, 0.3), dict(engine=0, extractStrength=1)),
    ("engine 1 green target", (0.3, 0.5, 0.4), dict(engine=0, extractStrength=1.5, targetHue=1,
                                                    densityComp=0.8)),
    ("engine 1 hue 4.5 between magenta and blue", (0.25, 0.35, 0.55), dict(engine=0, extractStrength=0.7,
                                                                            targetHue=4.5, inertia=1)),
    ("engine 1 inertia 0 weighs every luma alike", (0.2, 0.2, 0.2), dict(engine=0, extractStrength=2, inertia=0,
                                                                         densityComp=0)),
    ("engine 1 DWG normalises luma", (0.6, 0.5, 0.4), dict(engine=0, extractStrength=1, gamut=2, targetHue=2)),
    ("engine 1 LogC3", (0.6, 0.5, 0.4), dict(engine=0, extractStrength=1, gamut=3, targetHue=5.5)),
    ("engine 1 Rec.709 luma above 1 brightens", (1.2, 1.1, 1.0), dict(engine=0, extractStrength=1,
                                                                     gateSmoothness=1)),
    ("engine 1 past the pole stays bright", (2.0, 1.8, 1.6), dict(engine=0, extractStrength=2, densityComp=1,
                                                                  gateSmoothness=1)),
    ("engine 1 at the pole stays bright", (1.278, 1.278, 1.278), dict(engine=0, extractStrength=2,
                                                                      densityComp=1, gateSmoothness=1)),
    ("engine 1 Rec.2020 past the pole", (1.5, 1.4, 1.3), dict(engine=0, gamut=1, extractStrength=2,
                                                              densityComp=1, gateSmoothness=1)),
    ("engine 2 red target absorbs green and blue", (0.5, 0.45, 0.4), dict(extractStrength=1)),
    ("engine 2 density compensation 0 restores the luma", (0.5, 0.45, 0.4), dict(extractStrength=1,
                                                                                densityComp=0)),
    ("engine 2 density compensation 1 keeps the absorbed colour", (0.5, 0.45, 0.4),
     dict(extractStrength=1, densityComp=1)),
    ("engine 2 cyan target, push 2", (0.55, 0.6, 0.62), dict(extractStrength=2, targetHue=0, inertia=0)),
    ("engine 2 hue 6 wraps to cyan", (0.55, 0.6, 0.62), dict(extractStrength=2, targetHue=6, inertia=0)),
    ("engine 2 LogC4 linearises with 14 and 11", (0.45, 0.4, 0.5), dict(extractStrength=1.2, gamut=4,
                                                                          targetHue=2.5)),
    ("engine 2 LogC3 uses 13 and 10.5", (0.45, 0.4, 0.5), dict(extractStrength=1.2, gamut=3, targetHue=2.5)),
    ("engine 2 DWG", (0.45, 0.4, 0.5), dict(extractStrength=1.2, gamut=2, targetHue=2.5)),
    ("engine 2 high inertia on a bright pixel", (0.9, 0.85, 0.8), dict(extractStrength=1, inertia=1,
                                                                       targetHue=4)),
    ("engine 2 code value 10.5 stays finite and bright", (10.5, 10.5, 10.5), dict(extractStrength=2, targetHue=5,
                                                                                  inertia=0, gateSmoothness=1,
                                                                                  gamut=2)),
    ("engine 2 code value 20 holds the exponent", (20.0, 0.5, 0.5), dict(extractStrength=1, gateSmoothness=1,
                                                                         gamut=3)),
    ("engine 2 LogC4 code value 12 holds the exponent", (12.0, 12.0, 0.3), dict(extractStrength=0.5, gamut=4)),
    ("shadow gate closes the blacks", (0.05, 0.05, 0.05), dict(extractStrength=1, shadowGate=0.4,
                                                               gateSmoothness=0.2)),
    ("highlight gate closes the whites", (0.9, 0.9, 0.9), dict(engine=0, extractStrength=1, highlightGate=0.5,
                                                               gateSmoothness=0.2)),
    ("mask 1 at normalised luma 0.5", (0.5, 0.5, 0.5), dict(engine=0, extractStrength=1, targetHue=1)),
    ("negative outputs are floored", (-0.5, 0.2, 0.1), dict(engine=0)),
    ("engine out of range runs engine 2", (0.5, 0.45, 0.4), dict(engine=5, extractStrength=1)),
]


def fmt(v):
    return ('%.7e' % v) + 'f' if v != 0 and (abs(v) >= 1e4 or abs(v) < 1e-3) else ('%.7f' % v) + 'f'


def num(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


if __name__ == '__main__':
    for name, src, kw in CASES:
        print(pixel_case_row(name, [float(c) for c in src], kw, rinse(*src, **kw), num, fmt))
