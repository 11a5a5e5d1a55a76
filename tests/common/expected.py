# Pieces the *_expected.py scripts share: the formulas the engines have in common,
# in double precision, and the way a script prints the rows of its case table.
# A script beside an effect's test imports them with
#   sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import math
import struct

# Luma weights of the Trinity luma.
TRINITY = (0.236, 0.618, 0.146)


def f32(v):
    """v narrowed to a 32-bit float, as image and record hold it."""
    return struct.unpack('f', struct.pack('f', v))[0]


def clamp(v, lo, hi):
    return min(max(v, lo), hi)


def mix(a, b, t):
    return a + (b - a) * t


def trinity(r, g, b):
    return 0.236 * r + 0.618 * g + 0.146 * b


def quintic(lo, hi, v):
    """The quintic smoothstep from lo to hi (the span at least 0.0001)."""
    s = max(hi - lo, 0.0001)
    t = clamp((v - lo) / s, 0.0, 1.0)
    return t * t * t * (t * (t * 6 - 15) + 10)


def gate_mask(shadow, highlight, smooth, v):
    """Open above the shadow gate and below the highlight gate, quintic edges of +-smooth."""
    return quintic(shadow - smooth, shadow + smooth, v) * (1 - quintic(highlight - smooth, highlight + smooth, v))


def dye_from_hue(H):
    """The dye of a hue direction on the 0-6 scale (3 is red)."""
    h = 3 - H
    h = h - 6 * math.floor(h / 6)
    if h < 1:
        return (1, h, 0)
    if h < 2:
        return (2 - h, 1, 0)
    if h < 3:
        return (0, 1, h - 2)
    if h < 4:
        return (0, 4 - h, 1)
    if h < 5:
        return (h - 4, 0, 1)
    return (1, 0, 6 - h)


def cushion(v, t, w):
    """Highlight cushion: above t the excess d = (v - t) / w comes back as t + w d / (1 + d)."""
    if v > t:
        d = (v - t) / w
        return t + w * d / (1 + d)
    return v


def soft_knee(x, t, k):
    """Soft knee towards the limit t over +-k about t - k."""
    if x < t - k:
        return x
    if x > t + k:
        return t
    d = (x - (t - k)) / (2 * k)
    return (t - k) + k * d * (2 - d)


def sat(r, g, b):
    """(max - min) / max, 0 where the maximum is at most 0.0001."""
    mx, mn = max(r, g, b), min(r, g, b)
    return (mx - mn) / mx if mx > 0.0001 else 0.0


def settings_row(kw, fmt):
    """The settings of a case as the C++ table writes them: {"name", value}, ..."""
    return ', '.join('{"%s", %s}' % (k, fmt(v)) for k, v in kw.items())


def pixel_case_row(name, px, kw, out, fmt, out_fmt=lambda v: '%.7ff' % v, px_fmt=None):
    """One ktest::PixelCase row: name, source pixel, settings, expected colour; fmt writes
    the settings' values (and the source's, unless px_fmt is given), out_fmt the colour's."""
    return '  {"%s", {%s}, {%s}, {%s}},' % (name, ', '.join((px_fmt or fmt)(v) for v in px), settings_row(kw, fmt),
                                             ', '.join(out_fmt(v) for v in out))


def box_curve_rows(x, heights, half_width=0.012):
    """The rows (counted upward) of column x of the default HUD box at 1920 x 1080 (220 x
    150, margin 60) that lie within half_width of a curve; heights(nx) gives the curves'
    heights (0 to 1) at the column's nx."""
    W, H = 1920, 1080
    m_g, bh, bw = 60, 150, 220
    box_x, box_b = W - m_g - bw, H - m_g
    curves = heights((x - box_x) / bw)
    rows = []
    for pY in range(box_b - bh, box_b + 1):
        ny = (box_b - pY) / bh
        if any(abs(ny - c) < half_width for c in curves):
            rows.append(H - 1 - pY)
    return sorted(rows)


def hud_curve_case_row(name, kw, x, rows, fmt):
    """One HudCurveCase row: name, settings, column, rows."""
    return '  {"%s", {%s}, %d, {%s}},' % (name, settings_row(kw, fmt), x, ', '.join(str(r) for r in rows))
