# Expected Trim pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of trim_cases.inc: python3 trim_expected.py > trim_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, quintic as q, gate_mask, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(gamut=0, globalDesat=0.0, trimThreshold=0.5, lumaBias=0.5, gamutKnee=0.85, localDesat=0.0,
                localHue=3.0, localRange=0.5, dyeReact=0.4, shadowGate=0.0, highlightGate=1.0)


def trim(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k != 'gamut':
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    g_m = {0: 1.0, 1: 1.8}.get(p['gamut'], 2.5)
    luma = max(trinity(R, G, B), 0.00001)
    u, v = R - luma, B - luma
    sat_in = math.sqrt(u * u + v * v + 1e-10)
    mx, mn = max(R, G, B), min(R, G, B)
    d = mx - mn + 1e-10
    if mx == R:
        hue = (G - B) / d
    elif mx == G:
        hue = 2 + (B - R) / d
    else:
        hue = 4 + (R - G) / d
    if hue < 0:
        hue += 6
    hue_ui = 3 - hue
    if hue_ui < 0:
        hue_ui += 6
    h_dist = abs(hue_ui - p['localHue'])
    if h_dist > 3:
        h_dist = 6 - h_dist
    local_mask = 1 - q(0, p['localRange'] * 1.5 * g_m, h_dist)
    gate = gate_mask(p['shadowGate'], p['highlightGate'], 0.1, luma)
    l_bias = 1 + luma * p['lumaBias'] * 2
    g_thresh = p['trimThreshold'] * 0.5 * g_m
    g_comp = (max(0, sat_in - g_thresh) / max(1 - g_thresh, 0.00001)) ** 2 * (p['globalDesat'] * 0.5 * l_bias)
    total = (g_comp + p['localDesat'] * 0.4 * local_mask) * gate
    sat_out = max(0, sat_in - total)
    knee = p['gamutKnee'] * g_m
    if sat_out > knee:
        space = 1.5 * g_m - knee
        sat_out = knee + space * math.tanh((sat_out - knee) / space)
    factor = sat_out / sat_in if sat_in > 0.00001 else 0
    bleach = (sat_in - sat_out) * p['dyeReact'] * 0.35
    res_r = luma + u * factor + bleach
    res_b = luma + v * factor + bleach
    res_g = (luma - (0.236 * res_r + 0.146 * res_b)) / 0.618
    return [max(res_r, 0), max(res_g, 0), max(res_b, 0)]


CASES = [
    ("defaults keep a mid colour", (0.6, 0.4, 0.2), {}),
    ("a neutral stays neutral", (0.5, 0.5, 0.5), dict(globalDesat=1)),
    ("global trim above the threshold", (0.9, 0.3, 0.1), dict(globalDesat=1)),
    ("global trim: below the threshold nothing moves", (0.55, 0.45, 0.4), dict(globalDesat=1)),
    ("global trim, threshold 0", (0.6, 0.4, 0.2), dict(globalDesat=1, trimThreshold=0)),
    ("highlight bias 0", (0.9, 0.3, 0.1), dict(globalDesat=1, lumaBias=0)),
    ("highlight bias 1", (0.9, 0.3, 0.1), dict(globalDesat=1, lumaBias=1)),
    ("full trim, bleach 1: a magenta tint", (1.0, 0.0, 0.0), dict(globalDesat=1, trimThreshold=0, dyeReact=1)),
    ("full trim, bleach 0: no tint", (1.0, 0.0, 0.0), dict(globalDesat=1, trimThreshold=0, dyeReact=0)),
    ("local trim on its target hue (red)", (0.8, 0.3, 0.25), dict(localDesat=1)),
    ("local trim off its target hue (green)", (0.3, 0.8, 0.25), dict(localDesat=1)),
    ("local trim halfway across the span", (0.8, 0.55, 0.2), dict(localDesat=1, localRange=0.8)),
    ("local range 0.01: hue 5.9 is 0.1 from target 0", (0.2, 0.74, 0.8), dict(localDesat=1, localHue=0, localRange=0.01)),
    ("local range 0.01: hue 5.995 lies inside the span", (0.2, 0.797, 0.8), dict(localDesat=1, localHue=0, localRange=0.01)),
    ("local hue wraps: target 5.8, pixel hue 0.1", (0.2, 0.8, 0.74), dict(localDesat=1, localHue=5.8)),
    ("Rec.2020 widens the local span", (0.8, 0.55, 0.2), dict(gamut=1, localDesat=1, localRange=0.8)),
    ("DWG raises the threshold", (0.9, 0.3, 0.1), dict(gamut=2, globalDesat=1, trimThreshold=0.3)),
    ("gate: dark pixel under the default shadow gate", (0.08, 0.02, 0.01), dict(globalDesat=1, trimThreshold=0)),
    ("gate: shadow gate 0.5 closes a dark pixel", (0.2, 0.05, 0.02), dict(globalDesat=1, trimThreshold=0, shadowGate=0.5)),
    ("gate: highlight gate 0.3", (0.9, 0.3, 0.1), dict(globalDesat=1, highlightGate=0.3)),
    ("knee compresses with both trims at 0", (2.0, 0.0, 0.0), {}),
    ("knee at 0.1", (0.6, 0.4, 0.2), dict(gamutKnee=0.1)),
    ("Rec.2020 knee at 0.1 x 1.8", (0.9, 0.2, 0.1), dict(gamut=1, gamutKnee=0.1)),
    ("DWG knee at 0.1 x 2.5", (1.5, 0.0, -0.3), dict(gamut=2, gamutKnee=0.1)),
    ("no upper clamp", (2.0, 1.5, 1.2), {}),
    ("a negative channel is floored at 0", (-0.2, 0.6, 0.3), {}),
    # The Trinity constraint rebuilds green from the floored luma.
    ("a negative neutral turns green", (-0.5, -0.5, -0.5), {}),
    # DWG, threshold 0.8: g_thresh is 1, the divisor its floor 1e-5.
    ("DWG cliff: chroma 0.978 is untouched", (1.27, 0.1, 0.0), dict(gamut=2, trimThreshold=0.8, globalDesat=0.2)),
    ("DWG cliff: chroma 1.018 collapses", (1.32, 0.1, 0.0), dict(gamut=2, trimThreshold=0.8, globalDesat=0.2)),
    ("DWG, threshold 1: chroma 1.28 collapses at a trim of 0.01", (1.65, 0.1, 0.0), dict(gamut=2, trimThreshold=1, globalDesat=0.01)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 or (v != 0 and abs(v) < 1e-4) else ('%.9g' % v)


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, trim(*px, **kw), fmt))
