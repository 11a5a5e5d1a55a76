# Expected Locals pixels, worked out from the engine formulas in double precision
# (inputs and parameters first narrowed to 32-bit floats, as image and record hold them).
# Prints the rows of locals_cases.inc: python3 locals_expected.py > locals_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import f32, clamp, dye_from_hue as dye, gate_mask, trinity, pixel_case_row  # noqa: E402

DEFAULTS = dict(engine=1, sourceHue=0.0, sourceSat=0.5, sourceBright=0.5, zoneRange=0.3, zoneSoft=0.5,
                pushHue=0.0, pushSat=1.0, density=0.0, exposure=0.0, lumaComp=1, sync=0, invert=0, showMask=0,
                shadowGate=0.0, highlightGate=1.0, gateSoft=0.2, mix=1.0)
INTS = ('engine', 'lumaComp', 'sync', 'invert', 'showMask')


def locals_px(R, G, B, bounded=True, **kw):
    """One pixel; bounded=False divides by the dyed luma itself, as the unbounded form did."""
    p = dict(DEFAULTS)
    p.update(kw)
    for k in p:
        if k not in INTS:
            p[k] = f32(p[k])
    R, G, B = f32(R), f32(G), f32(B)
    L = max(trinity(R, G, B), 0.000001)
    if p['sync']:
        Hp, Sp = p['sourceHue'], p['sourceSat']
    else:
        Hp, Sp = p['sourceHue'] + p['pushHue'], p['sourceSat'] * p['pushSat']
    Ss = p['sourceSat']
    s = dye(p['sourceHue'])
    pd = dye(Hp)
    s_luma = trinity(*s)
    T = ((s[0] - s_luma) * Ss, p['sourceBright'], (s[2] - s_luma) * Ss)
    P = (R - L, L, B - L)
    dist = math.sqrt(sum((a - b) ** 2 for a, b in zip(P, T)))
    q = 1 - clamp((dist - p['zoneRange'] * 0.45) / max(p['zoneSoft'], 0.01), 0.0, 1.0)
    pull = q * q * (3 - 2 * q)
    SM = p['gateSoft']
    gate = gate_mask(p['shadowGate'], p['highlightGate'], SM, L)
    sel = (1 - pull if p['invert'] else pull) * gate
    if p['showMask']:
        return [sel, sel, sel]
    res = [R, G, B]
    if sel > 0.0001:
        b_lock = min(L / 0.15, 1.0) ** 0.5
        eff = sel * b_lock
        y_exp = max(L ** (1 / 2.4) + p['exposure'] * 0.12 * eff, 0.001) ** 2.4
        d = [c * y_exp / L for c in (R, G, B)]
        D = p['density']
        eng = p['engine'] if p['engine'] in (1, 2) else 0
        if eng == 1:
            d = [dc * (1 - (((1 - pc) * Sp - (1 - sc) * Ss) * 0.45 + D * pc) * eff) for dc, pc, sc in zip(d, pd, s)]
        elif eng == 2:
            d = [1 - clamp((1 - dc) + (pc * Sp - sc * Ss) * eff * 0.45 + D * pc * eff * 0.4, 0.0, 1.0)
                 for dc, pc, sc in zip(d, pd, s)]
        else:
            d = [(dc + (pc * Sp - sc * Ss) * eff * 0.45) * (1 - D * 0.4 * eff) for dc, pc, sc in zip(d, pd, s)]
        if p['lumaComp']:
            if bounded:
                dl = max(trinity(*[max(c, 0.0) for c in d]), 0.000001)
            else:
                dl = max(trinity(*d), 0.000001)
            res = [c * y_exp / dl for c in d]
        else:
            res = d
    res = [clamp(c, 0.0, 1.0) for c in res]
    out = [c + (r - c) * p['mix'] for c, r in zip((R, G, B), res)]
    return [clamp(c, 0.0, 1.0) for c in out]


# Dark green (0.05, 0.25, 0.05) pushed toward blue: Vector Additive drives its green
# below zero, and the dyed luma with it.
BLUE_PUSH = dict(engine=0, sourceHue=1, sourceSat=0.9, sourceBright=0.17, zoneRange=1, zoneSoft=1, pushHue=4)

CASES = [
    # Selection and mask view.
    ("mask: at the target colour, pull 1", (0.5, 0.5, 0.5), dict(sourceSat=0, showMask=1)),
    ("mask: grey against a red target at half saturation", (0.5, 0.5, 0.5), dict(showMask=1)),
    ("mask: red pixel at the red target", (0.8, 0.3, 0.3), dict(sourceHue=3, showMask=1, sourceBright=0.4)),
    ("mask: range 0 falls off over the softness", (0.55, 0.5, 0.5), dict(sourceSat=0, zoneRange=0, zoneSoft=0.2,
                                                                         showMask=1)),
    ("mask: invert", (0.55, 0.5, 0.5), dict(sourceSat=0, zoneRange=0, zoneSoft=0.2, showMask=1, invert=1)),
    ("mask: soft floored at 0.01", (0.5, 0.505, 0.5), dict(sourceSat=0, zoneRange=0, zoneSoft=0, showMask=1)),
    ("mask: shadow gate", (0.1, 0.1, 0.1), dict(sourceSat=0, sourceBright=0.1, shadowGate=0.2, gateSoft=0.15,
                                                showMask=1)),
    ("mask: default gate halves black", (0.0, 0.0, 0.0), dict(sourceSat=0, sourceBright=0, showMask=1)),
    ("mask: highlight gate", (0.85, 0.85, 0.85), dict(sourceSat=0, sourceBright=0.85, highlightGate=0.8,
                                                      gateSoft=0.1, showMask=1)),
    ("mask: no clamp, no mix", (0.5, 0.5, 0.5), dict(sourceSat=0, showMask=1, mix=0)),
    # The three engines inside a full selection.
    ("stain toward green", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=2, engine=1)),
    ("stain with density", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=2, engine=1, density=0.5)),
    ("stain, compensation off", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=2, engine=1,
                                                      lumaComp=0)),
    ("subtractive toward blue", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=2, engine=2)),
    ("subtractive with density", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=-1, engine=2,
                                                       density=0.6, lumaComp=0)),
    ("vector additive", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=1, engine=0)),
    ("vector additive, negative density brightens", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, engine=0,
                                                                          density=-1, lumaComp=0)),
    ("an unknown engine runs vector additive", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=1,
                                                                     engine=7)),
    ("push saturation 2", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=3, pushSat=2, engine=0)),
    ("sync ignores push hue and saturation", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=3,
                                                                   pushSat=2, sync=1, engine=1, density=0.5)),
    # Local exposure.
    ("exposure +2 EV, compensation keeps the exposed luma", (0.4, 0.4, 0.4), dict(sourceSat=0, sourceBright=0.4,
                                                                                  exposure=2)),
    ("exposure -2 EV, compensation off", (0.4, 0.4, 0.4), dict(sourceSat=0, sourceBright=0.4, exposure=-2,
                                                               lumaComp=0, engine=0)),
    ("exposure 0 keeps luma", (0.3, 0.5, 0.2), dict(sourceHue=1, sourceBright=0.4, engine=2)),
    ("shadow lock halves the strength at L 0.0375", (0.0375, 0.0375, 0.0375), dict(sourceSat=0, sourceBright=0.0375,
                                                                                   exposure=2, shadowGate=0,
                                                                                   gateSoft=0.01)),
    # Selection edges.
    ("outside the zone: source unchanged", (0.2, 0.6, 0.9), dict(sourceHue=3, zoneRange=0, zoneSoft=0.01,
                                                                 pushHue=2)),
    ("invert corrects what lies outside", (0.2, 0.6, 0.9), dict(sourceHue=3, zoneRange=0, zoneSoft=0.01, pushHue=2,
                                                                invert=1)),
    ("mix half", (0.6, 0.4, 0.3), dict(sourceHue=3, sourceBright=0.45, pushHue=2, mix=0.5)),
    ("mix 0 writes the source clamped", (1.4, -0.2, 0.5), dict(mix=0)),
    ("above 1 clamps before the mix", (1.4, 0.9, 0.9), dict(sourceSat=0, sourceBright=1, zoneRange=1, exposure=1,
                                                            mix=0.5)),
    # The luma compensation's divisor.
    ("dark green pushed to blue, compensation off", (0.05, 0.25, 0.05), dict(BLUE_PUSH, lumaComp=0)),
    ("dark green pushed to blue, compensation keeps its luma", (0.05, 0.25, 0.05), BLUE_PUSH),
    ("a weaker source saturation keeps the green above zero", (0.05, 0.25, 0.05), dict(BLUE_PUSH, sourceSat=0.3)),
]
# Where the dye engine drives a channel below zero, the compensation divides by the
# luma of the channels that remain; every other case is the plain dyed luma's value.
BOUNDED = {"dark green pushed to blue, compensation keeps its luma"}


def fmt(v):
    return repr(float(v)) if abs(v) >= 1e6 else ('%.9g' % v)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == 'explore':
        for name, px, kw in CASES:
            print(name, locals_px(*px, **kw), locals_px(*px, bounded=False, **kw))
        sys.exit(0)
    for name, px, kw in CASES:
        out = locals_px(*px, **kw)
        plain = locals_px(*px, bounded=False, **kw)
        if (out != plain) != (name in BOUNDED):
            sys.exit('%s: the bound %s the value' % (name, 'changes' if out != plain else 'does not change'))
        print(pixel_case_row(name, px, kw, out, fmt))
