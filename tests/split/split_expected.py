# Expected Split pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of split_cases.inc: python3 split_expected.py > split_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import (  # noqa: E402
    f32, clamp, quintic as q, dye_from_hue as dye, gate_mask, trinity, pixel_case_row)

DEFAULTS = dict(engine=2, gamut=0, lowHue=4.0, lowStrength=0.0, highHue=1.0, highStrength=0.0,
                targetDensity=0.25, dyeInertia=0.3, splitPivot=0.5, crossoverSmooth=0.75, shadowGate=0.0,
                highlightGate=1.0, gateSoftness=0.2, globalHuePivot=0.0, mix=1.0)


def toe(v):
    if v < 0.04:
        return 0.005 + (0.04 - 0.005) * max(v / 0.04, 0.0) ** 1.2
    return v


def split(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in ('engine', 'gamut'):
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    L = max(trinity(R, G, B), 0.00001)
    log_p = {2: 0.336, 3: 0.391, 4: 0.280}.get(p['gamut'], 0.0)
    n = clamp((L - log_p * 0.5) / (1 - log_p * 0.5), 0.0, 1.0) if log_p > 0 else max(L, 0.0)
    k_hi = 1 - q(0.98, 1.02, n)
    iw = 1 + ((1 - min(n, 0.999)) ** 2 + 0.001 - 1) * p['dyeInertia']
    ST, HT, SM = p['shadowGate'], p['highlightGate'], p['gateSoftness']
    g = gate_mask(ST, HT, SM, n) * k_hi
    Pv, O = p['splitPivot'], p['crossoverSmooth']
    m_hi = q(Pv - O, Pv + O, n)
    m_lo = 1 - m_hi
    dlo = dye(f32(p['lowHue'] + p['globalHuePivot']))
    dhi = dye(f32(p['highHue'] + p['globalHuePivot']))
    s_lo = p['lowStrength'] * 0.4 * iw * m_lo * g
    s_hi = p['highStrength'] * 0.4 * iw * m_hi * g
    d = p['targetDensity'] * 1.5
    E = p['engine']
    src = (R, G, B)
    if E == 0:
        proc = [c - dl * s_lo * (1 - c) * d - dh * s_hi * (1 - c) * d for c, dl, dh in zip(src, dlo, dhi)]
    elif E == 1:
        v = [c + (dl - 1) * s_lo + (dh - 1) * s_hi for c, dl, dh in zip(src, dlo, dhi)]
        delta = trinity(*v) - L
        proc = [vc - delta * d for vc in v]
    elif E == 2:
        proc = [c * math.exp(-(dl * s_lo + dh * s_hi) * d) for c, dl, dh in zip(src, dlo, dhi)]
    else:
        t = 1 - n
        h_g = t * t * (3 - 2 * t)
        if E == 3:
            proc = [c - dl * s_lo * (1 - c) * h_g * d - dh * s_hi * (1 - c) * h_g * d
                    for c, dl, dh in zip(src, dlo, dhi)]
        else:
            proc = [c - dl * s_lo * h_g * d * 1.5 - dh * s_hi * h_g * d * 1.5 for c, dl, dh in zip(src, dlo, dhi)]
    o = [toe(c + (pc - c) * p['mix']) for c, pc in zip(src, proc)]
    return [max(c, 0.0) for c in o]


STRONG = dict(lowStrength=1.5, highStrength=1.2, targetDensity=0.8)
CASES = [
    # Both strengths 0: the engine returns the source, the toe still lifts the shadows.
    ("toe: 0 becomes 0.005", (0, 0, 0), {}),
    ("toe: 0.01", (0.01, 0.01, 0.01), {}),
    ("toe: 0.02", (0.02, 0.02, 0.02), {}),
    ("toe: 0.03", (0.03, 0.03, 0.03), {}),
    ("toe: 0.039", (0.039, 0.039, 0.039), {}),
    ("toe: 0.04 and above unchanged", (0.04, 0.5, 1.7), {}),
    ("toe: every negative value becomes 0.005", (-1, -0.02, -1e-6), {}),
    # Engines with both dyes.
    ("subtractive", (0.3, 0.5, 0.7), dict(engine=0, **STRONG)),
    ("liquid delta", (0.3, 0.5, 0.7), dict(engine=1, **STRONG)),
    ("spectral absorption", (0.3, 0.5, 0.7), dict(engine=2, **STRONG)),
    ("soft mask", (0.3, 0.5, 0.7), dict(engine=3, **STRONG)),
    ("full dye stain", (0.3, 0.5, 0.7), dict(engine=4, **STRONG)),
    ("an engine value outside 0 to 4 runs full dye stain", (0.3, 0.5, 0.7), dict(engine=9, **STRONG)),
    ("a negative engine value runs full dye stain", (0.3, 0.5, 0.7), dict(engine=-1, **STRONG)),
    ("subtractive in the shadows", (0.12, 0.1, 0.08), dict(engine=0, **STRONG)),
    ("soft mask in the shadows", (0.12, 0.1, 0.08), dict(engine=3, **STRONG)),
    ("full dye stain in the shadows, below the toe", (0.06, 0.05, 0.04), dict(engine=4, lowStrength=2, targetDensity=1)),
    # Liquid delta keeps the luma only at d = 1; it lifts black by the luma floor.
    ("liquid delta at density 2/3", (0.4, 0.3, 0.5), dict(engine=1, lowStrength=2, highStrength=2, targetDensity=2 / 3)),
    ("liquid delta at the default density", (0.4, 0.3, 0.5), dict(engine=1, lowStrength=2, highStrength=2)),
    ("liquid delta lifts black by the luma floor", (0, 0, 0), dict(engine=1, targetDensity=1)),
    # Channels above 1: subtractive and soft add dye colour, absorption keeps 0 at 0.
    ("subtractive above 1", (1.3, 0.6, 0.2), dict(engine=0, **STRONG)),
    ("absorption keeps a zero channel", (0.6, 0.0, 0.3), dict(engine=2, **STRONG)),
    # Crossover at the default pivot 0.5 and smoothness 0.75.
    ("grey 0.5: both dyes at half", (0.5, 0.5, 0.5), dict(engine=0, lowStrength=1, highStrength=1)),
    ("low dye only on a dark grey", (0.1, 0.1, 0.1), dict(engine=0, lowStrength=2)),
    ("high dye only on a light grey", (0.8, 0.8, 0.8), dict(engine=0, highStrength=2)),
    # The highlight knee of the gate.
    ("luma exactly 1: half the toning", (1, 1, 1), dict(engine=2, highStrength=2, targetDensity=1)),
    ("luma 1.02 and above: no toning", (1.1, 1.05, 1.0), dict(engine=2, highStrength=2, targetDensity=1)),
    ("luma 1.01", (1.01, 1.01, 1.01), dict(engine=2, highStrength=2, targetDensity=1)),
    # Colour spaces only move the log pivot.
    ("DWG: luma 0.168 or less is n = 0", (0.15, 0.16, 0.17), dict(gamut=2, engine=3, **STRONG)),
    ("LogC3", (0.3, 0.5, 0.7), dict(gamut=3, engine=0, **STRONG)),
    ("LogC4", (0.3, 0.5, 0.7), dict(gamut=4, engine=0, **STRONG)),
    ("Rec.2020 is Rec.709", (0.3, 0.5, 0.7), dict(gamut=1, engine=0, **STRONG)),
    ("DWG above 1: n is clamped, so the knee keeps half", (1.3, 1.2, 1.1), dict(gamut=2, engine=2, highStrength=2, targetDensity=1)),
    # Hue directions, the global pivot and its wrap.
    ("global pivot 3 exchanges the dyes", (0.3, 0.5, 0.7), dict(engine=0, globalHuePivot=3, **STRONG)),
    ("the exchanged directions given directly", (0.3, 0.5, 0.7), dict(engine=0, lowHue=1, highHue=4, **STRONG)),
    ("global pivot -3 wraps below 0", (0.3, 0.5, 0.7), dict(engine=2, lowHue=0.5, highHue=2.5, globalHuePivot=-3, **STRONG)),
    ("directions 0 and 6 are one", (0.3, 0.5, 0.7), dict(engine=2, lowHue=6, highHue=0, **STRONG)),
    # Inertia, gates and mix.
    ("dye inertia 1", (0.2, 0.25, 0.3), dict(engine=0, dyeInertia=1, **STRONG)),
    ("dye inertia 0", (0.2, 0.25, 0.3), dict(engine=0, dyeInertia=0, **STRONG)),
    ("shadow gate closes the dark", (0.1, 0.12, 0.15), dict(engine=0, shadowGate=0.5, gateSoftness=0.1, **STRONG)),
    ("highlight gate closes the light", (0.7, 0.8, 0.9), dict(engine=0, highlightGate=0.4, gateSoftness=0.1, **STRONG)),
    ("pivot and smoothness moved", (0.3, 0.4, 0.2), dict(engine=2, splitPivot=0.2, crossoverSmooth=0.1, **STRONG)),
    ("master mix half", (0.3, 0.5, 0.7), dict(engine=4, mix=0.5, **STRONG)),
    ("mix 0 writes the source with the toe", (0.02, 0.5, -0.3), dict(engine=4, mix=0, **STRONG)),
]


def fmt(v):
    return '%.9g' % v


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, split(*px, **kw), fmt))
