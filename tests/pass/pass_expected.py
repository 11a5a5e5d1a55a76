# Expected Pass pixels, worked out from the engine formulas in double precision.
# Prints the rows of pass_cases.inc: python3 pass_expected.py > pass_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import gate_mask, trinity, cushion, pixel_case_row  # noqa: E402


def knee(v):
    return cushion(v, 0.92, 0.08)

def hue06(r, g, b):
    mx = max(r, g, b); mn = min(r, g, b); d = mx - mn; h = 0
    if d > 0.000001:
        if mx == r: h = (g - b)/d + (6 if g < b else 0)
        elif mx == g: h = (b - r)/d + 2
        else: h = (r - g)/d + 4
    h = 3 - h
    return h - 6*math.floor(h/6)

def band(hue, on, h, w, s):
    if not on: return 0
    dist = abs(hue - h)
    if dist > 3: dist = 6 - dist
    return 1 - min(max((dist - w/2)/max(s, 0.001), 0), 1)

def pass_(r, g, b, band1Enable=0, band1Hue=0, band1Width=0.5, band1Soft=0.5, band2Enable=0, band2Hue=2,
          band2Width=0.5, band2Soft=0.5, band3Enable=0, band3Hue=4, band3Width=0.5, band3Soft=0.5, inverse=0,
          shadowGate=0, highlightGate=1, gateSmoothness=0.1, dyeDensity=0, masterStrength=1, gamut=0):
    L = max(trinity(r, g, b), 0.00001)
    gate = gate_mask(shadowGate, highlightGate, gateSmoothness, L)
    hue = hue06(r, g, b)
    m = max(band(hue, band1Enable, band1Hue, band1Width, band1Soft),
            band(hue, band2Enable, band2Hue, band2Width, band2Soft),
            band(hue, band3Enable, band3Hue, band3Width, band3Soft))
    if inverse: m = 1 - m
    m *= gate
    mx = max(r, g, b); mn = min(r, g, b)
    sat = (mx - mn)/mx if mx > 0.000001 else 0
    dr = 1/(1 + sat*dyeDensity*1.5)
    mv = (1 - masterStrength) + (1 - (1 - masterStrength))*m
    return [max(knee(L + (c*dr - L)*mv), 0) for c in (r, g, b)]

# A pixel of the given hue on the 0-6 scale, between lo and hi.
def at_hue(H, hi=0.8, lo=0.2):
    s = (3 - H) % 6; d = hi - lo
    if s < 1: c = (hi, lo + s*d, lo)
    elif s < 2: c = (lo + (2 - s)*d, hi, lo)
    elif s < 3: c = (lo, hi, lo + (s - 2)*d)
    elif s < 4: c = (lo, lo + (4 - s)*d, hi)
    elif s < 5: c = (lo + (s - 4)*d, lo, hi)
    else: c = (hi, lo, lo + (6 - s)*d)
    c = tuple(round(v, 6) for v in c)
    assert abs(((hue06(*c) - H + 3) % 6) - 3) < 1e-6, (H, c, hue06(*c))
    return c

band0 = dict(band1Enable=1, band1Hue=0, band1Width=1)
cases = [
    ("defaults turn red into its luma", (0.8, 0.1, 0.1), {}),
    ("defaults on grey", (0.5, 0.5, 0.5), {}),
    ("defaults on blue", (0.1, 0.2, 0.9), {}),
    ("no band, inverse: the dye-density colour", (0.8, 0.1, 0.1), dict(inverse=1, dyeDensity=2)),
    ("master strength 0: the dye-density colour", (0.8, 0.1, 0.1), dict(masterStrength=0, dyeDensity=2)),
    ("master strength 0: the knee still acts", (1.5, 0.5, 0.3), dict(masterStrength=0)),
    ("grey keeps its colour in a band around 3", (0.4, 0.4, 0.4), dict(band2Enable=1, band2Hue=3, dyeDensity=2)),
    ("grey outside every band is its own luma", (0.4, 0.4, 0.4), dict(band1Enable=1, dyeDensity=2)),
    ("grey above the knee", (1.5, 1.5, 1.5), dict(inverse=1)),
    ("band at 0, width 1: hue 5.5 passes fully", at_hue(5.5), band0),
    ("band at 0, width 1: hue 5.8 passes fully", at_hue(5.8), band0),
    ("band at 0, width 1: hue 0 passes fully", at_hue(0), band0),
    ("band at 0, width 1: hue 0.3 passes fully", at_hue(0.3), band0),
    ("band at 0, width 1: hue 0.5 passes fully", at_hue(0.5), band0),
    ("band at 0, width 1: hue 0.75 half way", at_hue(0.75), band0),
    ("band at 0, width 1: hue 5.1 a fifth of the way", at_hue(5.1), band0),
    ("band at 0, width 1: hue 1.5 rejected", at_hue(1.5), band0),
    ("band 2 passes yellow", at_hue(2.1), dict(band2Enable=1)),
    ("band 3 passes magenta with dye density", at_hue(3.9, 0.7, 0.1), dict(band3Enable=1, dyeDensity=1)),
    ("overlapping bands: the larger mask", at_hue(1.2), dict(band1Enable=1, band1Hue=1.6, band1Width=0.2,
                                                         band2Enable=1, band2Hue=0.7, band2Width=0.4, band2Soft=0.8)),
    ("inverse rejects the band's hue", at_hue(2), dict(band2Enable=1, inverse=1)),
    ("inverse passes the other hues", at_hue(4.5), dict(band2Enable=1, inverse=1)),
    ("narrow soft band", at_hue(3.3, 0.9, 0.3), dict(band1Enable=1, band1Hue=3.1, band1Width=0, band1Soft=0.01)),
    ("narrow soft band, just inside", at_hue(3.105, 0.9, 0.3), dict(band1Enable=1, band1Hue=3.1, band1Width=0, band1Soft=0.01)),
    ("master strength half", (0.8, 0.3, 0.2), dict(masterStrength=0.5)),
    ("master strength half with a band", at_hue(4.2), dict(band3Enable=1, band3Width=0.2, band3Soft=0.3, masterStrength=0.5)),
    ("shadow gate keeps dark pixels in colour", (0.3, 0.1, 0.05), dict(shadowGate=0.4, gateSmoothness=0.1)),
    ("highlight gate keeps bright pixels in colour", (0.95, 0.9, 0.6), dict(highlightGate=0.5, gateSmoothness=0.1)),
    ("gate smoothness 0: just below the shadow gate", (0.3, 0.55, 0.2), dict(inverse=1, shadowGate=0.45, gateSmoothness=0)),
    ("gate smoothness 0: just above the shadow gate", (0.3, 0.58, 0.2), dict(inverse=1, shadowGate=0.45, gateSmoothness=0)),
    ("the knee on a passed channel of 2", (2.0, 0.5, 0.3), dict(inverse=1, highlightGate=1, gateSmoothness=0.1)),
    ("negative channel floored", (-0.2, 0.5, 0.4), dict(inverse=1)),
    ("black", (0.0, 0.0, 0.0), dict(dyeDensity=2)),
    ("colour space changes nothing", (0.8, 0.1, 0.1), dict(gamut=3)),
]

for name, px, kw in cases:
    print(pixel_case_row(name, px, kw, pass_(*px, **kw), repr))
