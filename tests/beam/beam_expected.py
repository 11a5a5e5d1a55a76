# Expected Beam pixels, worked out from the engine formulas in double precision.
# Prints the rows of beam_cases.inc: python3 beam_expected.py > beam_cases.inc
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import quintic, mix, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(beamIntensity=0, expansionRatio=0.5, pressure=0, beamThreshold=0.5, thresholdSoft=0.5,
                spectralBloom=0.3, bloomTemp=0, bloomThreshold=0.9, mix=1)

def tint(T):
    if T > 0: return [1, 1 - 0.15 * T, 1 - 0.35 * T]
    if T < 0: return [1 + 0.4 * T, 1 + 0.2 * T, 1]
    return [1, 1, 1]

def beam(rgb, **kw):
    p = dict(DEFAULTS); p.update(kw)
    L = max(trinity(*rgb), 0.00001)
    m = quintic(p['beamThreshold'] - p['thresholdSoft'], p['beamThreshold'] + p['thresholdSoft'], L)
    k = p['beamIntensity'] * m
    e = (1 - k) + p['expansionRatio'] * k
    x = [max(c, 0.00001) ** e for c in rgb]
    Lx = trinity(*x)
    pr = 1 + p['pressure'] * m * p['beamIntensity']
    x = [Lx + (c - Lx) * pr for c in x]
    bm = quintic(p['bloomThreshold'] - 0.25, p['bloomThreshold'] + 0.25, L)
    peak = max(x)
    f = [mix(c, peak * t, p['spectralBloom'] * bm) for c, t in zip(x, tint(p['bloomTemp']))]
    o = [mix(c, fc, p['mix']) for c, fc in zip(rgb, f)]
    return [max(v, 0) for v in o]

NOBLOOM = dict(spectralBloom=0)
CASES = [
    ("defaults: grey 0.5 unchanged", [0.5] * 3, {}),
    ("defaults: dark colour unchanged", [0.3, 0.2, 0.1], {}),
    ("intensity 0, no bloom: negatives floored at 0.00001", [-0.2, 0.5, 0.3], NOBLOOM),
    ("intensity 0, no bloom: a tiny positive channel rises to the floor", [1e-6, 0.5, 0.3], NOBLOOM),
    ("intensity 1 lifts a grey 0.5 to 0.5^0.75", [0.5] * 3, dict(beamIntensity=1, **NOBLOOM)),
    ("intensity 1, ratio 1: no expansion", [0.5] * 3, dict(beamIntensity=1, expansionRatio=1, **NOBLOOM)),
    ("intensity 1, ratio 0.1 on a colour", [0.6, 0.4, 0.2], dict(beamIntensity=1, expansionRatio=0.1, **NOBLOOM)),
    ("intensity 0.5 on a colour", [0.7, 0.45, 0.3], dict(beamIntensity=0.5, **NOBLOOM)),
    ("threshold gate closed below its low edge", [0.2, 0.15, 0.1],
     dict(beamIntensity=1, beamThreshold=0.8, thresholdSoft=0.25, **NOBLOOM)),
    ("threshold gate open above its high edge", [0.95, 0.9, 0.85],
     dict(beamIntensity=1, beamThreshold=0.3, thresholdSoft=0.25, **NOBLOOM)),
    ("pressure 0.5 spreads a colour about its luma", [0.8, 0.5, 0.3],
     dict(beamIntensity=1, pressure=0.5, **NOBLOOM)),
    ("pressure needs the intensity", [0.8, 0.5, 0.3], dict(beamIntensity=0, pressure=0.5, **NOBLOOM)),
    ("pressure on a grey changes nothing", [0.6] * 3, dict(beamIntensity=1, expansionRatio=1, pressure=0.5,
                                                           **NOBLOOM)),
    ("bloom gate about half open near L 0.9", [1.0, 0.88, 0.8], dict(spectralBloom=1)),
    ("bloom on a grey changes nothing", [1.0] * 3, dict(spectralBloom=1)),
    ("mix 0.5 of a bloomed highlight", [1.1, 0.95, 0.5], dict(spectralBloom=0.8, bloomTemp=0.2, mix=0.5)),
    ("default bloom 0.3 acts at intensity 0", [1.2, 0.9, 0.6], {}),
    ("full bloom to the neutral peak", [1.2, 0.9, 0.6], dict(spectralBloom=1)),
    ("full bloom, warm +1: (1, 0.85, 0.65) x peak", [1.2, 0.9, 0.6], dict(spectralBloom=1, bloomTemp=1)),
    ("full bloom, cool -1: (0.6, 0.8, 1) x peak", [1.2, 0.9, 0.6], dict(spectralBloom=1, bloomTemp=-1)),
    ("bloom, warm 0.4", [1.0, 1.1, 0.7], dict(spectralBloom=0.6, bloomTemp=0.4)),
    ("bloom, cool -0.3", [1.0, 1.1, 0.7], dict(spectralBloom=0.6, bloomTemp=-0.3)),
    ("bloom gate on the source luma, not the expanded one", [0.7] * 3,
     dict(beamIntensity=1, expansionRatio=0.1, spectralBloom=1, bloomThreshold=0.5)),
    ("bloom threshold 1 closes the gate at L 0.74", [0.9, 0.7, 0.6], dict(spectralBloom=1, bloomThreshold=1)),
    ("values above 1 pass unclamped", [2.0, 1.5, 1.0], {}),
    ("every stage", [0.85, 0.6, 0.4], dict(beamIntensity=0.8, expansionRatio=0.3, pressure=0.4, beamThreshold=0.4,
                                           thresholdSoft=0.3, spectralBloom=0.7, bloomTemp=0.5,
                                           bloomThreshold=0.6, mix=0.75)),
    ("mix 0: the source, negatives floored", [1.4, -0.3, 0.2], dict(beamIntensity=1, spectralBloom=1, mix=0)),
    ("luma floor: a black pixel", [0.0] * 3, dict(beamIntensity=1, spectralBloom=1)),
]

def fmt(v):
    return "%.7ff" % v

for name, rgb, kw in CASES:
    print(pixel_case_row(name, rgb, kw, beam(rgb, **kw), lambda v: repr(float(v)), fmt))
