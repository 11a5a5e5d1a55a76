# Expected Aether pixels, worked out from the engine formulas in double precision.
# Prints the rows of aether_cases.inc: python3 aether_expected.py > aether_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import pixel_case_row  # noqa: E402

DEFAULTS = dict(gamut=0, resp=0, dyeVol=1, cyan=1, mag=1, yel=1, cTilt=0, mTilt=0, yTilt=0,
                floorWeight=0, ceilWeight=0, axisGuard=0, volComp=0, lumaLock=1, mix=1)

def Y(v):
    return 0.2722 * v[0] + 0.6741 * v[1] + 0.0537 * v[2]

def space(g):
    if g == 4: return True, 14.0, 11.0
    if g in (2, 3): return True, 13.0, 10.5
    return False, 2.4, 0.0          # Rec.709, Rec.2020 and unknown values

def soft_clip(v):
    hi_w = 0.029999971              # 1 - 0.97 in 32-bit floats
    if v <= 0: return 0.0
    if v >= 1: return 1.0
    if 0.03 < v < 0.97: return v
    if v <= 0.03:
        s = v / 0.03
        return 0.03 * s * s * (3 - 2 * s)
    s = (v - 0.97) / hi_w
    return 0.97 + hi_w * s * (2 - s)

def aether(rgb, **kw):
    p = dict(DEFAULTS); p.update(kw)
    is_log, base, off = space(p['gamut'])
    if is_log:
        lin = [2.0 ** min(c * base - off, 32.0) for c in rgb]
    else:
        lin = [max(c, 1e-4) ** 2.4 for c in rgb]
    oL = max(Y(lin), 1e-6)
    cmy = [min(max(1 - l, 1e-5), 1) for l in lin]
    bulge = 1 + 0.145898 * math.sin(oL * 3.14159265) if p['resp'] == 2 else 1
    fd = max(p['dyeVol'] + p['floorWeight'] * (1 - oL) ** 3 + p['ceilWeight'] * oL ** 2, 0.001) * bulge
    ls = oL - 0.18
    tilt = [p['cyan'] * (1 + ls * p['cTilt']), p['mag'] * (1 + ls * p['mTilt']), p['yel'] * (1 + ls * p['yTilt'])]
    if p['volComp'] > 0:
        avg = sum(cmy) / 3
        s_mag = math.sqrt(sum((c - avg) ** 2 for c in cmy))
        knee = 0.145898 * 0.5
        if s_mag > knee:
            d = s_mag - knee
            comp = 1 / (1 + d * d / (d + 0.1) * p['volComp'] * 15)
            tilt = [t * comp for t in tilt]
    e = [t * fd for t in tilt]
    if p['resp'] == 1:
        dense = [1 - max(1 - c, 1e-4) ** max(x, 0) for c, x in zip(cmy, e)]
    else:
        dense = [c ** x for c, x in zip(cmy, e)]
    if p['axisGuard'] > 0:
        avg = sum(dense) / 3
        sat = math.sqrt(sum((d - avg) ** 2 for d in dense))
        prot = math.exp(-12 * sat) * p['axisGuard']
        dense = [d + (c ** fd - d) * prot for d, c in zip(dense, cmy)]
    res = [max(1 - d, 0) for d in dense]
    if p['lumaLock'] > 0:
        rL = max(Y(res), 1e-6)
        res = [r * oL / rL for r in res]
    if is_log:
        enc = [(math.log2(max(r, 1e-5)) + off) / base for r in res]
    else:
        enc = [min(max(r, 0), 1.1) ** (1 / 2.4) for r in res]
    enc = [soft_clip(v) for v in enc]
    return [max(c + (r - c) * p['mix'], 0) for c, r in zip(rgb, enc)]

OFF = dict(lumaLock=0)
FAULT2 = dict(gamut=2, yel=2, yTilt=-0.5, dyeVol=2, ceilWeight=1)
CASES = [
    ("defaults: grey 0.03 unchanged", [0.03] * 3, {}),
    ("defaults: grey 0.5 unchanged", [0.5] * 3, {}),
    ("defaults: grey 0.97 unchanged", [0.97] * 3, {}),
    ("defaults: toe 0.01", [0.01] * 3, {}),
    ("defaults: shoulder 0.99", [0.99] * 3, {}),
    ("defaults: 1.5 clips to 1", [1.5] * 3, {}),
    ("defaults: 0 stays at 0", [0.0] * 3, {}),
    ("cyan 2, protect luminance on", [0.5] * 3, dict(cyan=2)),
    ("cyan 2, protect luminance off", [0.5] * 3, dict(cyan=2, **OFF)),
    ("dye volume 2, protect luminance off", [0.5] * 3, dict(dyeVol=2, **OFF)),
    ("dye volume 2, protect luminance on keeps the grey", [0.5] * 3, dict(dyeVol=2)),
    ("response B, dye volume 2", [0.5] * 3, dict(resp=1, dyeVol=2, **OFF)),
    ("response C bulge", [0.5] * 3, dict(resp=2, **OFF)),
    ("response B on a colour", [0.6, 0.4, 0.3], dict(resp=1, mag=1.5, yel=0.7, **OFF)),
    ("response C on a colour with lock", [0.7, 0.45, 0.2], dict(resp=2, cyan=1.3, yel=0.8)),
    ("volume compression 1, cyan 2", [0.6, 0.4, 0.3], dict(volComp=1, cyan=2, **OFF)),
    ("no compression, cyan 2", [0.6, 0.4, 0.3], dict(cyan=2, **OFF)),
    ("volume compression 0.5 with lock", [0.8, 0.3, 0.15], dict(volComp=0.5, mag=1.4)),
    ("spread below the knee is not compressed", [0.55, 0.5, 0.45], dict(volComp=1, cyan=2, **OFF)),
    ("same pixel without compression", [0.55, 0.5, 0.45], dict(cyan=2, **OFF)),
    ("tilts, protect luminance off", [0.7, 0.5, 0.2], dict(cTilt=0.5, mTilt=-0.5, yTilt=0.25, **OFF)),
    ("tilts, protect luminance on", [0.7, 0.5, 0.2], dict(cTilt=0.5, mTilt=-0.5, yTilt=0.25)),
    ("floor density lifts shadows", [0.3] * 3, dict(floorWeight=1, **OFF)),
    ("ceiling density lifts highlights", [0.8] * 3, dict(ceilWeight=1, **OFF)),
    ("axis guard pulls a grey back", [0.5] * 3, dict(cyan=2, axisGuard=1, **OFF)),
    ("axis guard on a colour", [0.6, 0.4, 0.3], dict(cyan=2, axisGuard=0.5, **OFF)),
    ("axis guard in response B aims at the direct form", [0.5] * 3, dict(resp=1, dyeVol=2, axisGuard=1, **OFF)),
    ("axis guard in response B on a colour", [0.6, 0.4, 0.3], dict(resp=1, mag=1.5, axisGuard=0.7, **OFF)),
    ("DWG round trip of 0.4", [0.4] * 3, dict(gamut=2)),
    ("LogC3 round trip of 0.4", [0.4] * 3, dict(gamut=3)),
    ("LogC4 round trip of 0.4", [0.4] * 3, dict(gamut=4)),
    ("LogC4 colour", [0.45, 0.35, 0.25], dict(gamut=4, cyan=1.5, mTilt=0.3, **OFF)),
    ("LogC3 response C", [0.45, 0.35, 0.25], dict(gamut=3, resp=2, yel=0.7)),
    ("DWG colour", [0.5, 0.42, 0.3], dict(gamut=2, mag=1.6, **OFF)),
    ("Rec.2020 linearises as Rec.709", [0.7, 0.5, 0.2], dict(gamut=1, cyan=1.5)),
    ("Rec.709 reference for the line above", [0.7, 0.5, 0.2], dict(gamut=0, cyan=1.5)),
    ("unknown colour space 7 counts as Rec.709", [0.7, 0.5, 0.2], dict(gamut=7, cyan=1.5)),
    ("unknown response 5 counts as A", [0.5] * 3, dict(resp=5, cyan=2)),
    ("mix 0.5: no upper clamp, negatives floored", [2.0, -0.2, 0.5], dict(mix=0.5)),
    ("mix 0: source with negatives floored", [2.0, -0.2, 0.5], dict(mix=0)),
    ("over-range DWG code value stays bright", [11.0, 0.5, 0.5], dict(gamut=2)),
    ("over-range DWG code value, protect luminance off", [11.0, 0.5, 0.5], dict(gamut=2, **OFF)),
    ("over-range LogC4 code value", [11.0, 0.5, 0.5], dict(gamut=4)),
    ("negative tilt exponent in response B", [0.95, 0.95, 0.0], dict(resp=1, **FAULT2)),
    ("negative tilt exponent in response A", [0.95, 0.95, 0.0], dict(resp=0, **FAULT2)),
    ("negative tilt exponent in response C", [0.95, 0.95, 0.0], dict(resp=2, **FAULT2)),
]

def fmt(v):
    return "%.7ff" % v

for name, rgb, kw in CASES:
    print(pixel_case_row(name, rgb, kw, aether(rgb, **kw), lambda v: repr(float(v)) if isinstance(v, float) else str(v),
                         fmt, lambda v: repr(float(v))))
