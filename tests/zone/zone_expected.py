# Expected Zone pixels, worked out from the engine formulas in double precision.
# Prints the rows of zone_cases.inc: python3 zone_expected.py > zone_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import dye_from_hue, gate_mask, trinity, cushion, pixel_case_row  # noqa: E402


def knee(v):
    return cushion(v, 0.92, 0.08)

def zone(R, G, B, engine=0, gamut=0, targetHue=3, targetSat=0.5, zoneRange=0.2, zoneSoftness=0.5, dyeDensity=0.4,
         shadowGate=0, highlightGate=1, gateSmoothness=0.5, masterStrength=1):
    eng = engine if engine in (0, 1, 2) else 3
    gm = {0: 1.0, 1: 1.8}.get(gamut, 2.5)
    L = max(trinity(R, G, B), 0.00001)
    gate = gate_mask(shadowGate, highlightGate, gateSmoothness, L)
    dye = dye_from_hue(targetHue)
    tl = trinity(*dye)
    tu = (dye[0] - tl)*targetSat*gm; tv = (dye[2] - tl)*targetSat*gm
    u = R - L; v = B - L
    dist = math.sqrt((u - tu)**2 + (v - tv)**2 + 1e-10)
    er = zoneRange*0.45*gm
    if dist <= er: pull = 1
    else:
        p = 1 - min(max((dist - er)/max(zoneSoftness*gm, 0.01), 0), 1); pull = p*p*(3 - 2*p)
    src = (R, G, B)
    if eng == 0:
        nu = u + (tu - u)*pull; nv = v + (tv - v)*pull
        fR = L + nu; fB = L + nv; fG = (L - (0.236*fR + 0.146*fB))/0.618
        ds = 1/(1 + math.sqrt(nu*nu + nv*nv)*dyeDensity*1.5)
        f = (fR*ds, fG*ds, fB*ds)
    elif eng == 1:
        sc = targetSat*pull*(1 + dyeDensity)
        f = tuple(c - d*sc*(1 - min(c, 1)) for c, d in zip(src, dye))
    elif eng == 2:
        sR = L + tu; sB = L + tv; sG = (L - (0.236*sR + 0.146*sB))/0.618
        n = max(trinity(sR, sG, sB), 0.00001); ratio = L/n
        f = tuple(c + (s*ratio - c)*pull for c, s in zip(src, (sR, sG, sB)))
        ds = 1/(1 + dist*dyeDensity*1.5*pull)
        f = tuple(c*ds for c in f)
    else:
        w = pull*targetSat*gm
        f = tuple(c*math.exp(-(d*w*dyeDensity)) for c, d in zip(src, dye))
    bl = gate*masterStrength
    return [max(knee(c + (fc - c)*bl), 0) for c, fc in zip(src, f)]

# A pixel of luma L whose chroma (R - L, B - L) equals the target's.
def at_target(L=0.5, targetHue=3, targetSat=0.5, gamut=0, **_):
    gm = {0: 1.0, 1: 1.8}.get(gamut, 2.5)
    dye = dye_from_hue(targetHue); tl = trinity(*dye)
    R = L + (dye[0] - tl)*targetSat*gm; B = L + (dye[2] - tl)*targetSat*gm
    G = (L - 0.236*R - 0.146*B)/0.618
    return (round(R, 7), round(G, 7), round(B, 7))

cases = [
    ("defaults on grey 0.5", (0.5, 0.5, 0.5), {}),
    ("defaults on a warm pixel", (0.8, 0.3, 0.2), {}),
    ("defaults on a cyan pixel, far from the red target", (0.1, 0.6, 0.7), {}),
    ("subtractive vector toward green, Rec.2020", (0.4, 0.5, 0.3), dict(targetHue=1, targetSat=0.7, gamut=1)),
    ("pure density pull", (0.7, 0.4, 0.3), dict(engine=1)),
    ("pure density pull spares channels at or above 1", (1.3, 0.4, 0.3), dict(engine=1, targetSat=1, dyeDensity=1)),
    ("pure density pull goes negative, floored", (0.2, 0.3, 0.1), dict(engine=1, targetHue=1, targetSat=1, dyeDensity=1, zoneRange=1, zoneSoftness=1)),
    ("trinity luma invariant", (0.6, 0.5, 0.3), dict(engine=2)),
    ("trinity luma invariant toward blue, DWG", (0.3, 0.4, 0.6), dict(engine=2, targetHue=5, gamut=2, zoneRange=0.5)),
    ("exponential satin", (0.8, 0.4, 0.3), dict(engine=3, dyeDensity=1)),
    ("exponential satin, magenta target, DWG", (0.6, 0.3, 0.6), dict(engine=3, targetHue=4, gamut=2, targetSat=0.9, zoneRange=0.8)),
    ("colour space beyond 2 acts as DWG", (0.6, 0.3, 0.6), dict(engine=3, targetHue=4, gamut=4, targetSat=0.9, zoneRange=0.8)),
    ("engine beyond 3 acts as Exponential Satin", (0.8, 0.4, 0.3), dict(engine=5, dyeDensity=1)),
    ("target hue 6 is target hue 0", (0.3, 0.6, 0.6), dict(targetHue=6, targetSat=0.6)),
    ("target hue 0", (0.3, 0.6, 0.6), dict(targetHue=0, targetSat=0.6)),
    ("soft edge of the zone", (0.75, 0.45, 0.3), dict(zoneRange=0.1, zoneSoftness=0.2)),
    ("outside the zone", (0.2, 0.4, 0.9), dict(zoneRange=0.1, zoneSoftness=0.2)),
    ("shadow gate closes", (0.35, 0.25, 0.2), dict(shadowGate=0.7, gateSmoothness=0.1)),
    ("highlight gate closes", (0.9, 0.85, 0.8), dict(highlightGate=0.3, gateSmoothness=0.1)),
    ("master strength half", (0.8, 0.3, 0.2), dict(masterStrength=0.5)),
    ("master strength 0 keeps the source", (0.8, 0.3, 0.2), dict(masterStrength=0, engine=2)),
    # Strong cases.
    ("zone range 0 still pulls grey toward the target", (0.5, 0.5, 0.5), dict(zoneRange=0)),
    ("chroma at the target, range 0, subtractive vector", at_target(), dict(zoneRange=0)),
    ("chroma at the target, range 0, pure density pull", at_target(), dict(zoneRange=0, engine=1)),
    ("chroma at the target, range 0, trinity luma invariant", at_target(), dict(zoneRange=0, engine=2)),
    ("chroma at the target, range 0, exponential satin", at_target(), dict(zoneRange=0, engine=3)),
    ("chroma at a DWG target, range 0", at_target(L=0.4, targetHue=1.5, targetSat=0.3, gamut=2),
     dict(zoneRange=0, targetHue=1.5, targetSat=0.3, gamut=2)),
    ("target saturation 0, subtractive vector", (0.55, 0.5, 0.45), dict(targetSat=0)),
    ("target saturation 0, pure density pull", (0.55, 0.5, 0.45), dict(targetSat=0, engine=1)),
    ("target saturation 0, trinity luma invariant", (0.55, 0.5, 0.45), dict(targetSat=0, engine=2)),
    ("target saturation 0, exponential satin", (0.55, 0.5, 0.45), dict(targetSat=0, engine=3)),
    ("dye density 0, subtractive vector", (0.7, 0.4, 0.3), dict(dyeDensity=0)),
    ("dye density 0, pure density pull", (0.7, 0.4, 0.3), dict(dyeDensity=0, engine=1)),
    ("dye density 0, trinity luma invariant", (0.7, 0.4, 0.3), dict(dyeDensity=0, engine=2)),
    ("dye density 0, exponential satin", (0.7, 0.4, 0.3), dict(dyeDensity=0, engine=3)),
    ("default gate at black: half open", (0.0, 0.0, 0.0), dict(engine=2)),
    ("default gate at L 1: half open, then the knee", (1.2, 0.95, 0.9), dict()),
    ("knee at 10", (10.0, 0.5, 0.2), dict(masterStrength=0)),
    ("knee at 0.95 with the blend off", (0.95, 0.93, 0.1), dict(masterStrength=0)),
    ("negative source floored", (-0.2, 0.5, 0.4), dict(masterStrength=0)),
]

for name, px, kw in cases:
    print(pixel_case_row(name, px, kw, zone(*px, **kw), repr))
