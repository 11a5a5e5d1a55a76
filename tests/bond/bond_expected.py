# Expected Bond pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of bond_cases.inc: python3 bond_expected.py > bond_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, clamp, mix, soft_knee, trinity, pixel_case_row  # noqa: E402


def hsv_to_rgb(h, s, v):
    c = v * s
    hp = h * 6
    x = c * (1 - abs(hp - 2 * math.floor(hp / 2) - 1))
    m = v - c
    if hp < 1:
        r, g, b = c, x, 0
    elif hp < 2:
        r, g, b = x, c, 0
    elif hp < 3:
        r, g, b = 0, c, x
    elif hp < 4:
        r, g, b = 0, x, c
    elif hp < 5:
        r, g, b = x, 0, c
    else:
        r, g, b = c, 0, x
    return (r + m, g + m, b + m)


DEFAULTS = dict(bondHue=0.0, bondSaturation=0.0, bondLuminance=0.5, bondMode=1, bondStrength=0.5, bondRange=0.5,
                zAxisBias=0.0, shadowRolloff=0.1, masterMix=1.0)


def zone(L, p):
    sp = max(p['bondRange'], 0.01)
    mode = p['bondMode']
    if mode == 0:
        return max(1 - L, 0.0) ** (1 / sp + p['zAxisBias'])
    if mode == 2:
        return max(L, 0.0) ** (1 / sp - p['zAxisBias'])
    return math.exp(-(L - 0.618) ** 2 / sp ** 2)


def rolloff(z, L, p):
    r = clamp(L / max(p['shadowRolloff'], 0.001), 0.0, 1.0)
    return z * r * r * (3 - 2 * r)


def params(kw):
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k != 'bondMode':
            p[k] = f32(p[k])
    return p


def bond(R, G, B, **kw):
    p = params(kw)
    R, G, B = f32(R), f32(G), f32(B)
    L = max(trinity(R, G, B), 0.00001)
    N = hsv_to_rgb(p['bondHue'], p['bondSaturation'], p['bondLuminance'])
    k = rolloff(zone(L, p), L, p) * p['bondStrength']
    mode = p['bondMode']
    b = []
    for c, n in zip((R, G, B), N):
        if mode == 0:
            b.append(1 - ((1 - c) + (1 - n) * k))
        elif mode == 2:
            b.append(c + n * k * (1 - c))
        else:
            b.append(mix(c, mix(2 * c * n, 1 - 2 * (1 - c) * (1 - n), L), k))
    Y = trinity(*b)
    w = max(max(b) - min(b), 0.00001)
    ratio = soft_knee(w, 0.95, 0.05) / w
    o = [Y + (c - Y) * ratio for c in b]
    o = [1 - soft_knee(1 - c, 1, 0.03) for c in o]
    o = [soft_knee(c, 1, 0.02) for c in o]
    f = [mix(c, oc, p['masterMix']) for c, oc in zip((R, G, B), o)]
    return [max(c, 0.0) for c in f]


CASES = [
    # Strength 0: only the squeeze, the toe and the knee act.
    ("strength 0 leaves a plain colour", (0.6, 0.4, 0.2), dict(bondStrength=0)),
    ("strength 0: a width above 0.9 is squeezed", (1.0, 0.05, 0.02), dict(bondStrength=0)),
    ("strength 0: a width above 1 becomes 0.95", (1.1, 0.02, -0.05), dict(bondStrength=0)),
    ("strength 0: the toe lifts values near black", (0.01, 0.02, 0.0), dict(bondStrength=0)),
    ("strength 0: below -0.03 the toe gives 0", (0.5, 0.4, -0.04), dict(bondStrength=0)),
    ("strength 0: the knee bends 0.99", (0.99, 0.985, 0.98), dict(bondStrength=0)),
    ("strength 0: above 1.02 the knee gives 1", (1.5, 1.2, 1.1), dict(bondStrength=0)),
    # Covalent, the default mode: a bell about luma 0.618.
    ("covalent at defaults, grey nucleus", (0.6, 0.4, 0.2), {}),
    ("covalent toward orange", (0.6, 0.6, 0.6), dict(bondHue=0.08, bondSaturation=0.8, bondLuminance=0.7,
                                                     bondStrength=1)),
    ("covalent, narrow range", (0.3, 0.3, 0.3), dict(bondHue=0.6, bondSaturation=1, bondRange=0.2, bondStrength=1)),
    ("an unknown mode runs covalent", (0.6, 0.6, 0.6), dict(bondHue=0.08, bondSaturation=0.8, bondLuminance=0.7,
                                                            bondStrength=1, bondMode=5)),
    # Ionic: subtractive density toward the nucleus, strongest in the shadows.
    ("ionic toward teal", (0.4, 0.35, 0.3), dict(bondMode=0, bondHue=0.5, bondSaturation=0.7, bondStrength=1)),
    ("ionic with luminance 1 and saturation 0 subtracts nothing", (0.4, 0.35, 0.3),
     dict(bondMode=0, bondLuminance=1, bondStrength=1)),
    ("ionic bias lowers the exponent", (0.4, 0.35, 0.3), dict(bondMode=0, bondHue=0.5, bondSaturation=0.7,
                                                              bondStrength=1, zAxisBias=-1)),
    ("ionic: exponent 0 at white, pow(0, 0) is 1", (1.0, 1.0, 1.0), dict(bondMode=0, bondRange=1, zAxisBias=-1,
                                                                        bondHue=0.5, bondSaturation=1,
                                                                        bondStrength=1)),
    # Metallic: additive radiance, strongest in the highlights.
    ("metallic toward gold", (0.7, 0.65, 0.5), dict(bondMode=2, bondHue=0.12, bondSaturation=0.6,
                                                    bondLuminance=0.9, bondStrength=1)),
    ("metallic bias", (0.7, 0.65, 0.5), dict(bondMode=2, bondHue=0.12, bondSaturation=0.6, bondLuminance=0.9,
                                             bondStrength=1, zAxisBias=1)),
    ("metallic: exponent 0 takes every luma in", (0.1, 0.1, 0.1), dict(bondMode=2, bondRange=1, zAxisBias=1,
                                                                         bondHue=0.3, bondSaturation=1,
                                                                         bondLuminance=1, bondStrength=1)),
    # Shadow roll-off and nucleus.
    ("roll-off cuts the zone in the shadows", (0.05, 0.05, 0.05), dict(bondMode=0, bondHue=0.5, bondSaturation=1,
                                                                       bondStrength=1, shadowRolloff=0.5)),
    ("roll-off 0 is floored at 0.001", (0.0002, 0.0002, 0.0002), dict(bondMode=2, bondRange=1, zAxisBias=1,
                                                                      bondLuminance=1, bondStrength=1,
                                                                      shadowRolloff=0)),
    ("hue 1 is the red of hue 0", (0.5, 0.5, 0.5), dict(bondHue=1, bondSaturation=1, bondStrength=1)),
    ("hue 0 red", (0.5, 0.5, 0.5), dict(bondHue=0, bondSaturation=1, bondStrength=1)),
    ("hue 0.75 magenta-blue sextant", (0.5, 0.5, 0.5), dict(bondHue=0.75, bondSaturation=1, bondStrength=1)),
    # Master mix and write.
    ("master mix half", (0.6, 0.6, 0.6), dict(bondHue=0.08, bondSaturation=0.8, bondLuminance=0.7, bondStrength=1,
                                              masterMix=0.5)),
    ("master mix 0 floors the source at 0 only", (1.4, -0.2, 0.5), dict(masterMix=0)),
]


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 else ('%.9g' % v)


if __name__ == '__main__':
    for name, px, kw in CASES:
        print(pixel_case_row(name, px, kw, bond(*px, **kw), fmt))
