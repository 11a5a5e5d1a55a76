# Expected Neutrals pixels, worked out from the engine formulas in double precision.
# Prints the rows of neutrals_cases.inc: python3 neutrals_expected.py > neutrals_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import dye_from_hue as dye, trinity, cushion, pixel_case_row  # noqa: E402


PHI = 1.618034

def knee(v):
    return cushion(v, 0.97, 0.03)

def neutrals(R, G, B, engine=1, gamut=0, toningStrength=0, colorDirection=3, inertia=0.382, dyeThickness=0.5, mix=1):
    c = (R, G, B)
    s = toningStrength
    L = max(trinity(R, G, B), 1e-6)
    delta = [x - 1 for x in dye(colorDirection)]
    g = {2: 1.2, 4: 1.5}.get(gamut, 1.0)
    if engine == 1:
        d = [max(1 - x, 1e-6) for x in c]
        ae = math.exp(-(1 - L) ** 2 / max(inertia * PHI, 0.05))
        anchor = [max(x, 1e-6) ** PHI for x in c]
        tint = 0.15 * s * g * ae
        dt = [d[i] - delta[i] * tint * anchor[i] for i in range(3)]
        dd = trinity(*dt) - trinity(*d)
        o = [1 - (dt[i] - dd) for i in range(3)]
    else:
        di = math.exp(-L * L / max(inertia, 0.05))
        fw = (1 - di) * s * g
        w = [c[i] + delta[i] * 0.15 * fw for i in range(3)]
        ld = trinity(*w) - L
        o = [w[i] - 0.96 * ld for i in range(3)]
    tb = min(2 * s, 1)
    act = (1 - dyeThickness) + 0.94 * dyeThickness
    ft = (1 - tb) + act * tb
    o = [knee(x * ft) for x in o]
    fin = [c[i] + (o[i] - c[i]) * mix for i in range(3)]
    return [min(max(x, 0), 1) for x in fin]

A, LIN = 1, 0
cases = [
    ("white at strength 0, AETHER: the knee alone", (1.0, 1.0, 1.0), dict(engine=A)),
    ("white at strength 0, Linear: the knee alone", (1.0, 1.0, 1.0), dict(engine=LIN)),
    ("strength 0 passes mid values, AETHER", (0.3, 0.6, 0.9), dict(engine=A)),
    ("strength 0 passes mid values, Linear", (0.3, 0.6, 0.9), dict(engine=LIN)),
    ("AETHER caps channels at 0.999999 before the knee", (1.5, 0.5, 0.2), dict(engine=A)),
    ("Linear knees the full excess", (1.5, 0.5, 0.2), dict(engine=LIN)),
    ("grey 0.5, strength 1, red, AETHER", (0.5, 0.5, 0.5), dict(engine=A, toningStrength=1)),
    ("grey 0.5, strength 1, red, Linear", (0.5, 0.5, 0.5), dict(engine=LIN, toningStrength=1)),
    ("grey 0.2, strength 1, red, AETHER", (0.2, 0.2, 0.2), dict(engine=A, toningStrength=1)),
    ("grey 0.2, strength 1, red, Linear", (0.2, 0.2, 0.2), dict(engine=LIN, toningStrength=1)),
    ("direction 0, AETHER", (0.5, 0.5, 0.5), dict(engine=A, toningStrength=1, colorDirection=0)),
    ("direction 6, AETHER", (0.5, 0.5, 0.5), dict(engine=A, toningStrength=1, colorDirection=6)),
    ("direction 0, Linear", (0.5, 0.5, 0.5), dict(engine=LIN, toningStrength=1, colorDirection=0)),
    ("direction 6, Linear", (0.5, 0.5, 0.5), dict(engine=LIN, toningStrength=1, colorDirection=6)),
    ("grey 0.9, strength 2, AETHER", (0.9, 0.9, 0.9), dict(engine=A, toningStrength=2)),
    ("grey 0.9, strength 2, Linear", (0.9, 0.9, 0.9), dict(engine=LIN, toningStrength=2)),
    ("black stays black, AETHER", (0.0, 0.0, 0.0), dict(engine=A, toningStrength=1)),
    ("black stays black, Linear", (0.0, 0.0, 0.0), dict(engine=LIN, toningStrength=1)),
    ("Rec.709 gain 1, AETHER", (0.6, 0.45, 0.3), dict(engine=A, toningStrength=0.8, colorDirection=4.5, gamut=0)),
    ("Rec.2020 gain 1, AETHER", (0.6, 0.45, 0.3), dict(engine=A, toningStrength=0.8, colorDirection=4.5, gamut=1)),
    ("DWG gain 1.2, AETHER", (0.6, 0.45, 0.3), dict(engine=A, toningStrength=0.8, colorDirection=4.5, gamut=2)),
    ("LogC3 gain 1, AETHER", (0.6, 0.45, 0.3), dict(engine=A, toningStrength=0.8, colorDirection=4.5, gamut=3)),
    ("LogC4 gain 1.5, AETHER", (0.6, 0.45, 0.3), dict(engine=A, toningStrength=0.8, colorDirection=4.5, gamut=4)),
    ("Rec.709 gain 1, Linear", (0.6, 0.45, 0.3), dict(engine=LIN, toningStrength=0.8, colorDirection=4.5, gamut=0)),
    ("DWG gain 1.2, Linear", (0.6, 0.45, 0.3), dict(engine=LIN, toningStrength=0.8, colorDirection=4.5, gamut=2)),
    ("LogC4 gain 1.5, Linear", (0.6, 0.45, 0.3), dict(engine=LIN, toningStrength=0.8, colorDirection=4.5, gamut=4)),
    ("dye segment blue-cyan (direction 0.5)", (0.35, 0.5, 0.65), dict(engine=A, toningStrength=1.2, colorDirection=0.5)),
    ("dye segment green-cyan (direction 1.5)", (0.35, 0.5, 0.65), dict(engine=LIN, toningStrength=1.2, colorDirection=1.5)),
    ("dye segment yellow-green (direction 2.5)", (0.35, 0.5, 0.65), dict(engine=A, toningStrength=1.2, colorDirection=2.5)),
    ("dye segment red-magenta (direction 3.5)", (0.35, 0.5, 0.65), dict(engine=LIN, toningStrength=1.2, colorDirection=3.5)),
    ("dye segment magenta-blue (direction 4.5)", (0.35, 0.5, 0.65), dict(engine=A, toningStrength=1.2, colorDirection=4.5)),
    ("dye segment blue (direction 5.5)", (0.35, 0.5, 0.65), dict(engine=LIN, toningStrength=1.2, colorDirection=5.5)),
    ("inertia 0 floors at 0.05, AETHER", (0.7, 0.6, 0.5), dict(engine=A, toningStrength=1, inertia=0)),
    ("inertia 0 floors at 0.05, Linear", (0.7, 0.6, 0.5), dict(engine=LIN, toningStrength=1, inertia=0)),
    ("inertia 1, AETHER", (0.7, 0.6, 0.5), dict(engine=A, toningStrength=1, inertia=1)),
    ("inertia 1, Linear", (0.7, 0.6, 0.5), dict(engine=LIN, toningStrength=1, inertia=1)),
    ("thickness 0 at full blend", (0.4, 0.55, 0.7), dict(engine=A, toningStrength=1, dyeThickness=0)),
    ("thickness 1 at full blend", (0.4, 0.55, 0.7), dict(engine=A, toningStrength=1, dyeThickness=1)),
    ("thickness half-blended at strength 0.25", (0.4, 0.55, 0.7), dict(engine=LIN, toningStrength=0.25, dyeThickness=1)),
    ("master mix 0.5", (0.4, 0.55, 0.7), dict(engine=A, toningStrength=1.5, mix=0.5)),
    ("mix 0 returns the source clamped", (1.5, -0.2, 0.5), dict(engine=A, toningStrength=1, mix=0)),
    ("negative channel, AETHER", (-0.2, 0.4, 0.6), dict(engine=A, toningStrength=1)),
    ("negative channel, Linear", (-0.2, 0.4, 0.6), dict(engine=LIN, toningStrength=1)),
    ("bright values knee and clamp, Linear", (4.0, 0.8, 0.9), dict(engine=LIN, toningStrength=1, colorDirection=1)),
    ("engine out of range acts as Linear", (0.5, 0.5, 0.5), dict(engine=7, toningStrength=1)),
]

for name, px, kw in cases:
    print(pixel_case_row(name, px, kw, neutrals(*px, **kw), repr))
