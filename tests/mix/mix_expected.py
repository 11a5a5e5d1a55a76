# Expected Mix pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of mix_cases.inc: python3 mix_expected.py > mix_cases.inc
# and, with the argument hud, the gate rows of the HUD box: python3 mix_expected.py hud > mix_hud_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import (  # noqa: E402
    f32, clamp, dye_from_hue, gate_mask, trinity, cushion, box_curve_rows, hud_curve_case_row,
    pixel_case_row)

DEFAULTS = dict(engine=2, gamut=0, hiComp=1, targetHue=3.0, targetSat=0.5, targetDensity=0.25, mixStrength=0.5,
                inertia=0.3, shadowGate=0.0, highlightGate=1.0, gateSmoothness=0.75)


def gate(p, v):
    return gate_mask(p['shadowGate'], p['highlightGate'], p['gateSmoothness'], v)


def mix(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in ('engine', 'gamut', 'hiComp'):
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    src = (R, G, B)
    r_lum = max(trinity(R, G, B), 0.00001)
    # Only the three log encodings have a pivot: any other value means none.
    log_p = {2: 0.336, 3: 0.391, 4: 0.280}.get(p['gamut'], 0.0)
    n = clamp((r_lum - log_p / 2) / (1 - log_p / 2), 0.0, 1.0) if log_p > 0 else clamp(r_lum, 0.0, 1.0)
    td = [1 + (c - 1) * p['targetSat'] for c in dye_from_hue(p['targetHue'])]
    d_inertia = 1 + ((1 - min(n, 0.999)) ** 2 - 1) * p['inertia']
    w = d_inertia * p['mixStrength']
    d_val = 1.5 * p['targetDensity']
    u = 1 - n
    hg = u * u * (3 - 2 * u)
    eng = p['engine'] if 0 <= p['engine'] <= 3 else 4
    if eng == 0:
        proc = [c - t * w * (1 - c) * d_val for c, t in zip(src, td)]
    elif eng == 1:
        wc = [c + (t - 1) * 0.25 * w for c, t in zip(src, td)]
        l_delta = trinity(*wc) - r_lum
        proc = [c - l_delta * d_val for c in wc]
    elif eng == 2:
        proc = [c * math.exp(-d_val * (1 - t) * w) for c, t in zip(src, td)]
    elif eng == 3:
        proc = [c - t * w * (1 - c) * hg * d_val for c, t in zip(src, td)]
    else:
        proc = [c - t * w * hg * d_val * 1.33 for c, t in zip(src, td)]
    mask = gate(p, n)
    fin = [c + (pc - c) * mask for c, pc in zip(src, proc)]
    if p['hiComp'] > 0:
        m_v = clamp(1 - r_lum, 0.0, 1.0)
        fin = [cushion(v, 0.90, 0.10) * (1 - 0.15 * m_v) + v * 0.15 * m_v for v in fin]
    return [clamp(v, 0.0, 1.0) for v in fin]


CASES = [
    ("defaults: spectral absorption toward half-saturated red", (0.4, 0.3, 0.2), {}),
    ("defaults on mid grey", (0.5, 0.5, 0.5), {}),
    # Mix strength 0 over the five engines (rendered with the HUD on, so no identity).
    ("strength 0, subtractive: unchanged", (0.4, 0.3, 0.2), dict(engine=0, mixStrength=0)),
    ("strength 0, liquid delta: unchanged above luma 1e-5", (0.4, 0.3, 0.2), dict(engine=1, mixStrength=0)),
    ("strength 0, liquid delta: negative luma shifts up", (-0.5, 0.1, 0.2), dict(engine=1, mixStrength=0)),
    ("strength 0, subtractive: the same pixel only clamped", (-0.5, 0.1, 0.2), dict(engine=0, mixStrength=0)),
    ("strength 0, spectral: unchanged", (0.4, 0.3, 0.2), dict(engine=2, mixStrength=0)),
    ("strength 0, soft mask: unchanged", (0.4, 0.3, 0.2), dict(engine=3, mixStrength=0)),
    ("strength 0, full stain: unchanged", (0.4, 0.3, 0.2), dict(engine=4, mixStrength=0)),
    ("strength 0: highlight compression still acts", (0.98, 0.95, 0.92), dict(engine=0, mixStrength=0)),
    ("strength 0: the clamp still acts", (1.5, -0.2, 0.5), dict(engine=0, mixStrength=0, hiComp=0)),
    # The engines at work.
    ("subtractive", (0.4, 0.3, 0.2), dict(engine=0, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("liquid delta", (0.4, 0.3, 0.2), dict(engine=1, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("spectral absorption", (0.4, 0.3, 0.2), dict(engine=2, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("soft mask", (0.4, 0.3, 0.2), dict(engine=3, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("full dye stain", (0.4, 0.3, 0.2), dict(engine=4, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("engine 9 acts as full dye stain", (0.4, 0.3, 0.2), dict(engine=9, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("engine -1 acts as full dye stain", (0.4, 0.3, 0.2), dict(engine=-1, mixStrength=1, targetDensity=0.3, targetHue=1, targetSat=0.8)),
    ("target hue 5.5 wraps", (0.3, 0.4, 0.5), dict(engine=0, mixStrength=1, targetHue=5.5, targetSat=1, targetDensity=0.3)),
    # Target saturation 0: a white target.
    ("saturation 0, subtractive darkens alike", (0.4, 0.3, 0.2), dict(engine=0, targetSat=0, mixStrength=1)),
    ("saturation 0, liquid delta unchanged", (0.4, 0.3, 0.2), dict(engine=1, targetSat=0, mixStrength=1)),
    ("saturation 0, spectral unchanged", (0.4, 0.3, 0.2), dict(engine=2, targetSat=0, mixStrength=1)),
    ("saturation 0, soft mask darkens alike", (0.4, 0.3, 0.2), dict(engine=3, targetSat=0, mixStrength=1)),
    ("saturation 0, full stain darkens alike", (0.4, 0.3, 0.2), dict(engine=4, targetSat=0, mixStrength=1)),
    # Inertia.
    ("inertia 1 at n 1: the engine barely acts", (0.9, 1.05, 0.95), dict(inertia=1, mixStrength=1, targetSat=1, targetDensity=1, hiComp=0)),
    ("inertia 0 at n 1: the engine acts", (0.9, 1.05, 0.95), dict(inertia=0, mixStrength=1, targetSat=1, targetDensity=1, hiComp=0)),
    ("inertia 1 in the shadows", (0.1, 0.08, 0.05), dict(inertia=1, mixStrength=1, targetSat=1, targetDensity=1)),
    # Colour spaces: the log pivots, and no pivot outside 2 to 4.
    ("Rec.2020 is Rec.709", (0.4, 0.3, 0.2), dict(gamut=1, mixStrength=1, engine=3)),
    ("DWG pivot 0.336", (0.4, 0.3, 0.2), dict(gamut=2, mixStrength=1, engine=3)),
    ("LogC3 pivot 0.391", (0.4, 0.3, 0.2), dict(gamut=3, mixStrength=1, engine=3)),
    ("LogC4 pivot 0.280", (0.4, 0.3, 0.2), dict(gamut=4, mixStrength=1, engine=3)),
    ("LogC3 below half the pivot: n 0", (0.15, 0.15, 0.15), dict(gamut=3, mixStrength=1, engine=3)),
    ("gamut 5 has no pivot", (0.4, 0.3, 0.2), dict(gamut=5, mixStrength=1, engine=3)),
    ("gamut 40 has no pivot", (0.4, 0.3, 0.2), dict(gamut=40, mixStrength=1, engine=3)),
    ("gamut -1 has no pivot", (0.4, 0.3, 0.2), dict(gamut=-1, mixStrength=1, engine=3)),
    # The gate at its defaults: 0.5 at n 0 and 1, about 0.93 at 0.5.
    ("gate at n 0.5", (0.5, 0.5, 0.5), dict(engine=4, mixStrength=1, inertia=0, targetSat=1, hiComp=0)),
    ("gate at n 0", (0.0, 0.0, 0.0), dict(engine=1, mixStrength=1, inertia=0, targetSat=1, hiComp=0)),
    ("shadow gate 0.5 closes dark pixels", (0.1, 0.1, 0.1), dict(engine=4, mixStrength=1, shadowGate=0.5, gateSmoothness=0.2)),
    ("highlight gate 0.5 closes bright pixels", (0.8, 0.8, 0.8), dict(engine=2, mixStrength=1, highlightGate=0.5, gateSmoothness=0.2)),
    # Highlight compression and the final clamp.
    ("compression of a bright pixel", (0.95, 0.97, 0.99), dict(mixStrength=0)),
    ("compression keeps 15% of a dark pixel's excess", (1.2, 0.0, 0.0), dict(mixStrength=0)),
    ("compression off: clamped at 1", (1.2, 0.0, 0.0), dict(mixStrength=0, hiComp=0)),
    ("compression brings 3 below 1", (3.0, 3.0, 3.0), dict(engine=0, mixStrength=0)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 else ('%.9g' % v)


# The rows (counted upward) of one box column at 1920 x 1080 that the gate curve draws white.
def hud_rows(x, settings):
    p = dict(DEFAULTS)
    p.update(settings)
    return box_curve_rows(x, lambda nx: (gate(p, nx),))


HUD_CASES = [
    ("left edge, defaults: 0.5", 1640, {}),
    ("middle, defaults: 0.9303", 1750, {}),
    ("right edge, defaults: 0.5", 1860, {}),
    ("shadow gate 0.5, softness 0.2, at nx 0.5", 1750, dict(shadowGate=0.5, gateSmoothness=0.2)),
    ("highlight gate 0.3, softness 0.1, at nx 0.25", 1695, dict(highlightGate=0.3, gateSmoothness=0.1)),
]

if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == 'hud':
        for name, x, kw in HUD_CASES:
            print(hud_curve_case_row(name, kw, x, hud_rows(x, kw), fmt))
    else:
        for name, px, kw in CASES:
            print(pixel_case_row(name, px, kw, mix(*px, **kw), fmt))
