# Expected Elements pixels, worked out from the engine formulas in double precision.
# Prints the rows of elements_cases.inc (written pixels, clamped to [0, 1]):
#   python3 elements_expected.py > elements_cases.inc
# and of elements_raw_cases.inc (the mixed result before the write, as the HUD shows it):
#   python3 elements_expected.py raw > elements_raw_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import clamp, cushion, sat, trinity, pixel_case_row  # noqa: E402

PHI = 1.618034


def knee(s, p_v, ran):
    if s <= p_v or ran < 0.001:
        return s
    return p_v + ran * math.tanh((s - p_v) / ran)


def elements(R, G, B, engine=1, gamut=0, hiComp=1, temperature=0, tint=0, shadowBias=0.5, dyeThickness=0.5,
             inertia=0.382, exposureEV=0, contrast=1, contrastPivot=0.4, spectralVolume=0, compPivot=0,
             densityLink=0, lumaIndep=1, mix=1, raw=False):
    src = (R, G, B)
    L = max(trinity(*src), 1e-6)
    g_m = 1.2 if gamut == 2 else (1.5 if gamut == 4 else 1.0)
    g_vol = 2.8 if gamut >= 2 else (1.5 if gamut == 1 else 1.0)
    s_reach = 12 * (1 - shadowBias) + 3 * shadowBias
    sg = clamp(L * s_reach, 0, 1)
    sg = sg * sg * (3 - 2 * sg)
    v = [t * temperature + n * tint for t, n in zip((0.15, 0, -0.20), (0.05, -0.10, 0.05))]
    if engine == 1:
        d = [max(1 - c, 1e-6) for c in src]
        w_i = math.exp(-(1 - L) ** 2 / max(inertia * PHI, 0.05))
        a = [max(c, 1e-6) ** PHI for c in src]
        bw = sg * w_i * g_m
        ds = [dc - vc * bw * ac for dc, vc, ac in zip(d, v, a)]
        dd = trinity(*ds) - trinity(*d)
        bal = [1 - (x - dd) for x in ds]
    else:
        bi = math.exp(-L * L / max(inertia, 0.05))
        wgt = sg * (1 - bi) * g_m
        work = [c + vc * wgt for c, vc in zip(src, v)]
        ld = trinity(*work) - L
        bal = [x - 0.96 * ld for x in work]
    t_push = max(abs(temperature), abs(tint))
    t_blend = min(2 * t_push, 1)
    act = (1 - dyeThickness) + 0.94 * dyeThickness
    f_thick = (1 - t_blend) + act * t_blend
    bal = [x * f_thick for x in bal]
    bl = max(trinity(*bal), 1e-6)
    Y_lin = max(bl ** (1 / 2.4) + 0.10 * exposureEV, 0.001) ** 2.4
    piv = max(contrastPivot, 0.01)
    Y_cont = max(Y_lin / piv, 0.0001) ** contrast * piv
    cur_s = sat(*bal)
    p_v = 1 - min(compPivot, 1)
    ran = 1 - p_v
    c_s = knee(cur_s + spectralVolume * 0.5 * g_vol * cur_s, p_v, ran)
    s_rat = c_s / cur_s if cur_s > 0.001 else 1
    l_gn = Y_lin / bl if bl > 0.0001 else 1
    res = [Y_cont + (x * l_gn - Y_lin) * s_rat for x in bal]
    d_w = (contrast - 1 + densityLink) * 1.5 * max(1.1 - Y_cont, 0)
    f = []
    for x in res:
        # Double precision holds the density link without overflow for these inputs.
        d_out = x * math.exp(-d_w * (1.1 - x))
        f.append(d_out * (1 - lumaIndep) + x * lumaIndep)
    if hiComp:
        m_v = clamp(1 - Y_cont, 0, 1) * 0.10
        out = []
        for x in f:
            out.append(cushion(x, 0.90, 0.10) * (1 - m_v) + x * m_v)
        f = out
    fin = [c + (x - c) * mix for c, x in zip(src, f)]
    return fin if raw else [clamp(x, 0, 1) for x in fin]


cases = [
    ("defaults: grey 0.5 unchanged", (0.5, 0.5, 0.5), {}),
    ("defaults: grey 0.95 through the cushion", (0.95, 0.95, 0.95), {}),
    ("defaults: grey 1.5 floors to 0.999999, then the cushion", (1.5, 1.5, 1.5), {}),
    ("defaults: black lifts to the contrast floor", (0.0, 0.0, 0.0), {}),
    ("defaults: very dark grey lifts to the contrast floor", (0.00001, 0.00001, 0.00001), {}),
    ("highlight compression off: grey 0.3 unchanged", (0.3, 0.3, 0.3), dict(hiComp=0)),
    ("temperature 1, AETHER, grey 0.5", (0.5, 0.5, 0.5), dict(temperature=1)),
    ("temperature 1, Linear, grey 0.5", (0.5, 0.5, 0.5), dict(engine=0, temperature=1)),
    ("temperature 1, AETHER, black", (0.0, 0.0, 0.0), dict(temperature=1)),
    ("temperature 1, Linear, black", (0.0, 0.0, 0.0), dict(engine=0, temperature=1)),
    ("exposure +1 on grey 0.18", (0.18, 0.18, 0.18), dict(exposureEV=1)),
    ("exposure -2 on grey 0.18", (0.18, 0.18, 0.18), dict(exposureEV=-2)),
    ("contrast 2 about pivot 0.4 on grey 0.18", (0.18, 0.18, 0.18), dict(contrast=2)),
    ("contrast 2 about pivot 0 (acts as 0.01) on grey 0.18", (0.18, 0.18, 0.18), dict(contrast=2, contrastPivot=0)),
    ("spectral volume 2, compression pivot 0: no knee", (0.6, 0.3, 0.2), dict(spectralVolume=2, compPivot=0)),
    ("spectral volume 2, compression pivot 1: tanh knee", (0.6, 0.3, 0.2), dict(spectralVolume=2, compPivot=1)),
    ("spectral volume 1, compression pivot 0.5", (0.7, 0.4, 0.3), dict(spectralVolume=1, compPivot=0.5)),
    ("Rec.2020 volume gain 1.5", (0.6, 0.3, 0.2), dict(gamut=1, spectralVolume=1)),
    ("DWG: balance gain 1.2, volume gain 2.8", (0.6, 0.5, 0.4), dict(gamut=2, temperature=-0.6, tint=0.4,
                                                                     spectralVolume=0.5, compPivot=0.7)),
    ("LogC3: balance gain 1, volume gain 2.8", (0.6, 0.5, 0.4), dict(gamut=3, temperature=-0.6, tint=0.4,
                                                                     spectralVolume=0.5, compPivot=0.7)),
    ("LogC4: balance gain 1.5, volume gain 2.8", (0.6, 0.5, 0.4), dict(gamut=4, temperature=-0.6, tint=0.4,
                                                                       spectralVolume=0.5, compPivot=0.7)),
    ("LogC4, Linear engine", (0.6, 0.5, 0.4), dict(engine=0, gamut=4, temperature=-0.6, tint=0.4)),
    ("tint -0.8, AETHER", (0.7, 0.6, 0.5), dict(tint=-0.8)),
    ("tint 0.3, Linear, thick dye 1", (0.7, 0.6, 0.5), dict(engine=0, tint=0.3, dyeThickness=1)),
    ("temperature 0.2, dye thickness 0", (0.7, 0.6, 0.5), dict(temperature=0.2, dyeThickness=0)),
    ("shadow bias 0 reaches a dark pixel", (0.06, 0.05, 0.04), dict(engine=0, temperature=1, shadowBias=0)),
    ("shadow bias 1 guards a dark pixel", (0.06, 0.05, 0.04), dict(engine=0, temperature=1, shadowBias=1)),
    ("AETHER shadow guard partly open", (0.12, 0.1, 0.08), dict(temperature=-1, shadowBias=1)),
    ("inertia 0 floors at 0.05, AETHER", (0.8, 0.7, 0.6), dict(temperature=0.8, inertia=0)),
    ("inertia 0 floors at 0.05, Linear", (0.8, 0.7, 0.6), dict(engine=0, temperature=0.8, inertia=0)),
    ("inertia 1, AETHER, bright pixel", (0.9, 0.85, 0.7), dict(temperature=0.5, tint=-0.5, inertia=1)),
    ("density link with luma independence 0.3", (0.5, 0.35, 0.2), dict(contrast=1.5, densityLink=0.5,
                                                                         lumaIndep=0.3)),
    ("contrast alone adds density at luma independence 0", (0.3, 0.3, 0.3), dict(contrast=1.4, lumaIndep=0)),
    ("exposure and contrast together", (0.45, 0.3, 0.25), dict(exposureEV=0.7, contrast=1.3, contrastPivot=0.25)),
    ("master mix 0.5", (0.6, 0.3, 0.2), dict(spectralVolume=2, mix=0.5)),
    ("master mix 0 returns the source clamped", (1.5, -0.2, 0.5), dict(mix=0, temperature=1, exposureEV=2)),
    ("engine value 5 runs the Linear branch", (0.5, 0.5, 0.5), dict(engine=5, temperature=1)),
    ("Linear engine keeps values above 1", (1.5, 1.5, 1.5), dict(engine=0, hiComp=0)),
    ("AETHER floors every channel at or above 1", (1.5, 1.0, 0.5), dict(hiComp=0)),
    ("negative channel in AETHER", (0.4, -0.1, 0.3), dict(temperature=0.5)),
    ("density link, far above 1.1, luma independence 1", (100.0, -38.0, 0.0), dict(engine=0, contrast=2,
                                                                                   densityLink=1)),
    ("density link, far above 1.1, luma independence 0.5", (100.0, -38.0, 0.0), dict(engine=0, contrast=2,
                                                                                     densityLink=1, lumaIndep=0.5)),
    ("density link, far above 1.1, luma independence 0", (100.0, -38.0, 0.0), dict(engine=0, contrast=2,
                                                                                   densityLink=1, lumaIndep=0)),
]

raw_cases = [
    ("master mix 0 keeps the source as it is", (1.5, -0.2, 0.5), dict(mix=0, temperature=1, exposureEV=2)),
    ("Linear engine keeps grey 2", (2.0, 2.0, 2.0), dict(engine=0, hiComp=0)),
    ("AETHER turns grey 2 into 0.999999", (2.0, 2.0, 2.0), dict(hiComp=0)),
    ("AETHER floors before exposure: 1.0 and 4.0 alike", (1.0, 4.0, 0.5), dict(hiComp=0, exposureEV=1)),
    ("Linear exposes values above 1", (1.0, 4.0, 0.5), dict(engine=0, hiComp=0, exposureEV=1)),
    ("contrast 2 about pivot 0 before the cushion", (0.18, 0.18, 0.18), dict(contrast=2, contrastPivot=0, hiComp=0)),
    ("negative channel, spectral volume", (0.4, -0.1, 0.3), dict(spectralVolume=1.5, compPivot=0.4)),
    ("density link, far above 1.1, luma independence 1", (100.0, -38.0, 0.0), dict(engine=0, contrast=2,
                                                                                   densityLink=1)),
    ("density link, far above 1.1, highlight compression off", (100.0, -38.0, 0.0), dict(engine=0, contrast=2,
                                                                                         densityLink=1, hiComp=0)),
]


def lit(v):
    s = "%.9g" % v
    return (s if ("." in s or "e" in s) else s + ".0") + "f"


if __name__ == "__main__":
    table = raw_cases if sys.argv[1:] == ["raw"] else cases
    for name, px, kw in table:
        print(pixel_case_row(name, px, kw, elements(*px, raw=table is raw_cases, **kw), repr, lit))
