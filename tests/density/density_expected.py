# Expected Density pixels, worked out from the engine formulas in double precision.
# Prints the rows of density_cases.inc: python3 density_expected.py > density_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import gate_mask, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(gamut=2, engine=0, hiComp=0, density=0, redPigment=0, greenPigment=0, bluePigment=0,
                chemicalLinkage=0.15, inertia=0.5, satWeight=0.5, neutralProtection=1, shadowGate=0,
                highlightGate=1, gateSmoothness=0.5, mix=1)

def density(R, G, B, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    X = (R, G, B)
    L = max(trinity(R, G, B), 1e-6)
    lp = {2: 0.336, 3: 0.391, 4: 0.280}.get(p['gamut'], 0)
    n = min(max((L - lp / 2) / (1 - lp / 2), 0), 1) if lp > 0 else L
    mx, mn = max(X), min(X)
    chrom = max(mx - mn, 1e-6)
    sat = chrom / mx if mx > 0.0001 else 0
    if p['engine'] == 0:
        sw = (1 - p['satWeight']) + sat * p['satWeight']
        di = math.exp(-L * L / max(p['inertia'], 0.25))
        weight = (1 - di) * p['density'] * sw
        c = [max(1 - v, 0) for v in X]
        cc = 0.3 * c[0] + 0.5 * c[1] + 0.2 * c[2]
        proc = [v - cv * weight * 0.2 * (1 + cc) for v, cv in zip(X, c)]
    else:
        med = sorted(X)[1]  # the true middle value
        pur = [(mx - med) / chrom if v == mx else 0 for v in X]
        w = [u * u * (3 - 2 * u) for u in pur]
        dye = [1.1 - v for v in X]
        link = p['chemicalLinkage'] * 0.5
        c = [dye[0] + (dye[1] + dye[2]) * link, dye[1] + (dye[0] + dye[2]) * link, dye[2] + (dye[0] + dye[1]) * link]
        wm = (1 - p['neutralProtection']) + sat * p['neutralProtection']
        ramp = max(1 - mx, 0) ** (max(p['inertia'], 0.25) * 2.5)
        W = (w[0] * p['redPigment'] + w[1] * p['greenPigment'] + w[2] * p['bluePigment']) * wm * ramp
        pig = [v * math.exp(-W * cv) for v, cv in zip(X, c)]
        plum = max(trinity(*pig), 1e-6)
        f = min(50 * L, 1)
        br = (1 - f) + min(L / plum, 2) * f
        proc = [0.65 * v + 0.35 * v * br for v in pig]
    ST, HT, SM = p['shadowGate'], p['highlightGate'], p['gateSmoothness']
    mask = gate_mask(ST, HT, SM, n)
    g = [v * (1 - mask) + pv * mask for v, pv in zip(X, proc)]
    if p['hiComp'] > 0 and p['engine'] == 0:
        def cushion(v):
            if v <= 0.9:
                return v
            d = (v - 0.9) / 0.1
            return 0.9 + 0.1 * d / (1 + d) if math.isfinite(d) else 1.0
        mv = min(max(1 - L, 0), 1) * 0.15
        g = [cushion(v) * (1 - mv) + v * mv for v in g]
    o = [v * (1 - p['mix']) + gv * p['mix'] for v, gv in zip(X, g)]
    return [min(max(v, 0), 1) for v in o]

cases = [
    # Master Subtractive
    ("master density 1 rec709", (0.6, 0.4, 0.2), dict(gamut=0, density=1)),
    ("master density 2 DWG sat link 1", (0.3, 0.5, 0.7), dict(density=2, satWeight=1)),
    ("master density 1.5 LogC3 inertia 1.5", (0.8, 0.55, 0.35), dict(gamut=3, density=1.5, inertia=1.5)),
    ("master inertia floored at 0.25", (0.5, 0.5, 0.5), dict(gamut=1, density=2, inertia=0.1)),
    ("master narrow gates LogC4", (0.45, 0.4, 0.3), dict(gamut=4, density=2, shadowGate=0.3, highlightGate=0.6,
                                                           gateSmoothness=0.1)),
    ("master highlight gate closes", (0.9, 0.85, 0.8), dict(gamut=0, density=2, highlightGate=0.3,
                                                            gateSmoothness=0.1)),
    ("master density 0 leaves the pixel", (0.7, 0.3, 0.1), dict(gamut=0)),
    ("master density 0 clamps out-of-range", (1.5, -0.2, 0.5), dict(gamut=0)),
    ("master rec709 uses unclamped L", (1.6, 0.9, 0.8), dict(gamut=0, density=2)),
    ("master rec2020 as rec709", (1.6, 0.9, 0.8), dict(gamut=1, density=2)),
    ("master LogC3 clamps n", (1.6, 0.9, 0.8), dict(gamut=3, density=2)),
    ("master mix 0.6 with hiComp", (1.3, 0.92, 0.4), dict(gamut=2, hiComp=1, density=1, mix=0.6)),
    ("master mix 0 returns the source clamped", (1.5, -0.2, 0.5), dict(gamut=0, density=2, mix=0)),
    ("hiComp knee above 0.90", (0.95, 0.5, 0.2), dict(gamut=0, hiComp=1)),
    ("hiComp with density", (1.3, 0.92, 0.4), dict(gamut=2, hiComp=1, density=1)),
    ("hiComp keeps values below 0.90", (0.85, 0.6, 0.3), dict(gamut=0, hiComp=1)),
    ("hiComp excess beyond float range reaches the limit", (1e38, 0.5, 0.5), dict(gamut=0, hiComp=1)),
    # RGB Pigment
    ("pigment red dominant rec709", (0.8, 0.4, 0.2), dict(gamut=0, engine=1, redPigment=1.5, greenPigment=0.5)),
    ("pigment blue dominant DWG", (0.1, 0.3, 0.6), dict(engine=1, bluePigment=2, chemicalLinkage=0.5,
                                                        neutralProtection=0.5, inertia=1.5)),
    ("pigment green dominant LogC4", (0.35, 0.55, 0.3), dict(gamut=4, engine=1, greenPigment=1.2, redPigment=2,
                                                             chemicalLinkage=0)),
    ("pigment luma restore capped at 2", (0.3, 0.0, 0.0), dict(gamut=0, engine=1, redPigment=2,
                                                               chemicalLinkage=0.5, inertia=0.25)),
    ("pigment dark pixel partial restore", (0.02, 0.005, 0.001), dict(gamut=0, engine=1, redPigment=2)),
    ("pigment inertia floored at 0.25", (0.8, 0.4, 0.2), dict(gamut=0, engine=1, redPigment=2, inertia=0.1)),
    ("pigment grey 0.4 unchanged", (0.4, 0.4, 0.4), dict(engine=1, redPigment=2, greenPigment=2, bluePigment=2,
                                                         neutralProtection=0)),
    ("pigment grey 0.4 unchanged rec709", (0.4, 0.4, 0.4), dict(gamut=0, engine=1, redPigment=2, greenPigment=2,
                                                                bluePigment=2, neutralProtection=0)),
    ("pigment channel at 1 untouched", (1.0, 0.5, 0.3), dict(engine=1, redPigment=2, greenPigment=2,
                                                             bluePigment=2, neutralProtection=0)),
    ("pigment maximum above 1 untouched", (1.2, 0.3, 0.5), dict(gamut=0, engine=1, redPigment=2, greenPigment=2,
                                                                bluePigment=2, neutralProtection=0)),
    ("pigment tie at the maximum unchanged", (0.7, 0.7, 0.2), dict(engine=1, redPigment=2, greenPigment=2,
                                                                   bluePigment=2, neutralProtection=0)),
    ("pigment ignores hiComp", (0.95, 0.3, 0.2), dict(gamut=0, engine=1, hiComp=1, redPigment=1)),
    ("pigment mix 0.25", (0.8, 0.4, 0.2), dict(gamut=0, engine=1, redPigment=2, mix=0.25)),
    ("engine 2 runs the pigment engine", (0.8, 0.4, 0.2), dict(gamut=0, engine=2, redPigment=1.5,
                                                               greenPigment=0.5)),
]

def fmt(v):
    return "%.7ff" % v

for name, rgb, kw in cases:
    print(pixel_case_row(name, rgb, kw, density(*rgb, **kw), repr, fmt, lambda v: repr(float(v))))
