# Expected Volume pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of volume_cases.inc: python3 volume_expected.py > volume_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, clamp, quintic as q, gate_mask, trinity, cushion, pixel_case_row  # noqa: E402

DEFAULTS = dict(engine=2, gamut=0, chromGain=0.0, edgeKnee=0.7, hueWidth=6.0, hueTarget=3.0, hueSoft=0.5,
                spindle=1.0, hiVol=0.0, loDens=0.0, slope=1.0, volPivot=0.5, shadowGate=0.0, highlightGate=1.0,
                gateSmoothness=0.5, mix=1.0)


def volume(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in ('engine', 'gamut'):
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    g_scale = {2: 2.8, 4: 3.2}.get(p['gamut'], 1.0)
    log_p = {2: 0.336, 3: 0.391, 4: 0.280}.get(p['gamut'], 0.0)
    r_lum = max(trinity(R, G, B), 0.00001)
    n = r_lum if log_p == 0 else clamp((r_lum - log_p / 2) / (1 - log_p / 2), 0.0, 1.0)
    mx, mn = max(R, G, B), min(R, G, B)
    d = max(mx - mn, 1e-10)
    if mx == R:
        hue = (G - B) / d
    elif mx == G:
        hue = 2 + (B - R) / d
    else:
        hue = 4 + (R - G) / d
    if hue < 0:
        hue += 6
    csat = (mx - mn) / mx if mx > 0.0001 else 0.0
    hi_w, lo_w = n * n, (1 - n) ** 2
    inertia = (1 - clamp(n, 0.0, 0.999)) ** 2 + 0.001
    gain = p['chromGain'] * 0.5 * g_scale * (p['spindle'] + (1 - p['spindle']) * inertia)
    if p['engine'] == 1:
        gain *= math.exp(-(n - p['volPivot']) ** 2 / 0.15)
    elif p['engine'] == 2:
        gain *= n ** (1 / 1.618034)
    gain += p['hiVol'] * hi_w * g_scale
    tsat = csat + gain * csat
    piv = min(p['edgeKnee'], 0.95)
    comp = tsat if tsat <= piv else piv + (1 - piv) * math.tanh((tsat - piv) / (1 - piv))
    t_h = 3 - p['hueTarget']
    t_h = t_h - 6 * math.floor(t_h / 6)
    h_dist = min(abs(hue - t_h), 6 - abs(hue - t_h))
    sm = p['gateSmoothness']
    gate = gate_mask(p['shadowGate'], p['highlightGate'], sm, n)
    mask = (1 - q(p['hueWidth'] / 2, p['hueWidth'] / 2 + p['hueSoft'], h_dist)) * gate
    ratio = comp / csat if csat > 0.001 else 1.0
    final_ratio = max((1 - mask) + ratio * mask, 0.0)
    o = [r_lum + (c - r_lum) * final_ratio for c in (R, G, B)]
    d_str = p['loDens'] * lo_w * g_scale * mask * max(comp, 0.0) ** p['slope']
    o = [c / (1 + (1.5 * d_str + 0.000001)) for c in o]
    o = [cushion(c, 0.97, 0.03) for c in o]
    fin = [c + (oc - c) * p['mix'] for c, oc in zip((R, G, B), o)]
    return [clamp(c, 0.0, 1.0) for c in fin]


CASES = [
    ("red at defaults", (1, 0, 0), {}),
    ("grey leaves with only the density's 1e-6", (0.5, 0.5, 0.5), {}),
    ("gain 0 below the pivot changes nothing but the 1e-6", (0.6, 0.4, 0.2), dict(engine=0)),
    ("radial chroma", (0.6, 0.4, 0.2), dict(engine=0, chromGain=1)),
    ("volumetric ring about its pivot", (0.6, 0.4, 0.2), dict(engine=1, chromGain=1, volPivot=0.2)),
    ("aether: gain times n_lum^(1/phi)", (0.6, 0.4, 0.2), dict(engine=2, chromGain=1)),
    ("an unknown engine renders as radial", (0.6, 0.4, 0.2), dict(engine=7, chromGain=1)),
    ("spindle 0: inertia grows the gain in shadows", (0.12, 0.06, 0.03), dict(engine=0, chromGain=1, spindle=0)),
    ("DWG: gain scale 2.8, normalised luminance", (0.6, 0.4, 0.2), dict(gamut=2, chromGain=0.5)),
    ("LogC3: normalised luminance, gain scale 1", (0.6, 0.4, 0.2), dict(gamut=3, chromGain=0.5)),
    ("LogC4: gain scale 3.2", (0.6, 0.4, 0.2), dict(gamut=4, chromGain=0.5)),
    ("high volume push", (0.8, 0.6, 0.5), dict(hiVol=1)),
    ("high volume pull", (0.8, 0.6, 0.5), dict(hiVol=-1)),
    ("strong pull: negative target saturation floors the ratio", (0.9, 0.85, 0.8), dict(hiVol=-1, gamut=4, engine=0)),
    ("negative compressed saturation adds no density", (0.9, 0.85, 0.8), dict(hiVol=-1, gamut=4, engine=0, loDens=1.5, slope=1.5)),
    ("low density darkens saturated shadows", (0.2, 0.05, 0.02), dict(loDens=1.5, slope=0.5)),
    ("density slope 2.5", (0.2, 0.05, 0.02), dict(loDens=1.5, slope=2.5)),
    ("density under LogC4 scale", (0.2, 0.05, 0.02), dict(loDens=1, gamut=4)),
    ("compression pivot capped at 0.95", (0.9, 0.1, 0.05), dict(edgeKnee=1.0, chromGain=0.5, engine=0)),
    ("capped pivot compresses a saturation just below 1", (0.9, 0.1, 0.05), dict(edgeKnee=1.0, chromGain=0.116, engine=0)),
    ("hue width 0 rejects a far hue", (0.2, 0.6, 0.2), dict(hueWidth=0, chromGain=1, engine=0)),
    ("hue width 0 keeps the target hue", (0.6, 0.2, 0.2), dict(hueWidth=0, chromGain=1, engine=0)),
    ("hue width 0, inside the softness", (0.6, 0.3, 0.2), dict(hueWidth=0, hueSoft=1, chromGain=1, engine=0)),
    ("target 5.5 is hexcone hue 3.5", (0.2, 0.3, 0.6), dict(hueWidth=1, hueTarget=5.5, chromGain=1, engine=0)),
    ("target 5.5 rejects hexcone hue 5, 1.5 away", (0.8, 0.2, 0.8), dict(hueWidth=1, hueTarget=5.5, chromGain=1, engine=0)),
    ("target 0.5 wraps to hexcone hue 2.5", (0.2, 0.6, 0.5), dict(hueWidth=1, hueTarget=0.5, chromGain=1, engine=0)),
    ("shadow gate closes dark pixels", (0.1, 0.05, 0.02), dict(shadowGate=0.5, gateSmoothness=0.2, chromGain=1, engine=0)),
    ("highlight gate closes bright pixels", (0.9, 0.8, 0.6), dict(highlightGate=0.5, gateSmoothness=0.1, chromGain=1, engine=0)),
    ("master mix half", (0.6, 0.4, 0.2), dict(chromGain=2, engine=0, mix=0.5)),
    ("mix 0 writes the source clamped", (1.4, -0.2, 0.5), dict(chromGain=1, mix=0)),
    ("negative channel: saturation above 1 is compressed", (0.3, -0.1, 0.1), {}),
    ("maximum at most 1e-4: no chroma change", (0.0001, -0.05, 0.00005), dict(chromGain=2, engine=0)),
    ("above 1 under Rec.709: inertia floor, knee, clamp", (1.5, 1.0, 0.9), dict(engine=0, chromGain=1, spindle=0, hiVol=0.5, gateSmoothness=1)),
    ("3% knee above 0.97", (0.99, 0.985, 0.98), {}),
    ("Rec.2020 is Rec.709", (0.6, 0.4, 0.2), dict(gamut=1, chromGain=1, hiVol=0.3, loDens=0.5)),
    # The knee's tanh meets an argument of about 7e6: the library tanh gives 1.
    ("huge target saturation stays finite", (0.5, -1e6, -1e6), {}),
    # The chroma step overflows red to +inf; the 3% knee returns its limit 1, and
    # half the mix of 1 and 3.3e38 clamps to 1.
    ("an infinite excess at the 3% knee", (3.3e38, 3.0e38, 3.0e38), dict(gamut=4, chromGain=2, hiVol=1, mix=0.5)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 else ('%.9g' % v)


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, volume(*px, **kw), fmt))
