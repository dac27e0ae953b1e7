#!/usr/bin/env python3
"""Draws the SVG sources of the cake decorating scene; art/bake turns them into PNGs.

    python3 art/images/scenes/cakeMaking/draw_cake_art.py && art/bake cakeMaking

  1/N.svg, 1/Small/N.svg    twelve cakes (the cake on the stand, "cakeUpperPart") and thumbnails
  2/N.svg, 2/Small/N.svg    twelve icings ("cream") and thumbnails (shown on a plain cake)
  3/N.svg, 3/Small/N.svg    twelve toppings ("decor2"; 1 to 6 also go round the rim) and thumbnails
  bg, stand, bear, itemBoard, panel, flash, pageUp, pageDown, item0..item2, blank

The cakes share one outline, the icings fit its top and the toppings stand on the icing's top
face, so any cake with any icing and any topping makes a whole cake (cake_geometry.py has the
places). The output is a pure function of this script.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cake_geometry import (BODY_LEFT, BODY_SIZE, BODY_TOP, CREAM_LEFT, CREAM_RX, CREAM_RY,  # noqa: E402
                           CREAM_SIZE, CREAM_TOP, CX, PLATE_RX, PLATE_RY, PLATE_Y, RX, RY, SIDE,
                           STAND_LEFT, STAND_SIZE, STAND_TOP, TABLE_Y, TOP_Y)

THUMB = 68


def svg(w, h, body, note):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n  <g stroke-linejoin="round" stroke-linecap="round" stroke-width="3">\n'
            '%s\n  </g>\n</svg>\n' % (w, h, w, h, note, body))


def save(rel, text):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def f(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def darker(hexcol, k=0.72):
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % (int(r * k), int(g * k), int(b * k))


def lighter(hexcol, k=0.45):
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % tuple(int(c + (255 - c) * k) for c in (r, g, b))


# ---- the cake ("cakeUpperPart"), drawn in its own canvas: the top face's middle is at (154, 38) ----

TX, TY = CX - BODY_LEFT, BODY_TOP - TOP_Y
L, R = TX - RX, TX + RX
BOT = TY + SIDE


def side_path():
    return ("M%s %s L%s %s A%d %d 0 0 0 %s %s L%s %s A%d %d 0 0 1 %s %s Z"
            % (f(L), f(TY), f(L), f(BOT), RX, RY, f(R), f(BOT), f(R), f(TY), RX, RY, f(L), f(TY)))


def band(y1, y2, fill):
    """A layer of the cake between heights y1 and y2 below the top face (curved like the rim)."""
    return ('<path d="M%s %s A%d %d 0 0 0 %s %s L%s %s A%d %d 0 0 1 %s %s Z" fill="%s" stroke="none"/>'
            % (f(L), f(TY + y1), RX, RY, f(R), f(TY + y1), f(R), f(TY + y2), RX, RY, f(L), f(TY + y2), fill))


def on_side(u, v):
    """A point on the side: u from -1 (left edge) to 1, v from 0 (top rim) to 1 (bottom rim)."""
    x = TX + RX * u
    rim = RY * math.sqrt(max(0.0, 1 - u * u))
    return x, TY + rim + (SIDE - 6) * v + 3


def star(cx, cy, r, fill, stroke="none"):
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append("%s,%s" % (f(cx + rr * math.cos(a)), f(cy - rr * math.sin(a))))
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="2"/>' % (" ".join(pts), fill, stroke)


def heart(cx, cy, s, fill, stroke="none", width=2):
    return ('<path d="M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" fill="%s" stroke="%s" stroke-width="%s"/>'
            % (f(cx), f(cy + 0.9 * s), f(cx - 1.6 * s), f(cy - 0.1 * s), f(cx - 0.9 * s), f(cy - 1.3 * s),
               f(cx), f(cy - 0.5 * s), f(cx + 0.9 * s), f(cy - 1.3 * s), f(cx + 1.6 * s), f(cy - 0.1 * s),
               f(cx), f(cy + 0.9 * s), fill, stroke, width))


def pattern(kind, colour, extra):
    out = []
    if kind == "layers":
        for y in (46, 92):
            out.append(band(y, y + 12, extra))
    elif kind == "dots":
        for j, v in enumerate((0.2, 0.5, 0.8)):
            for i in range(9):
                u = -0.88 + i * 0.22 + (0.11 if j % 2 else 0)
                if abs(u) < 0.95:
                    x, y = on_side(u, v)
                    out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="8" fill="%s" stroke="none"/>'
                               % (f(x), f(y), f(8 * math.sqrt(1 - u * u) + 2), extra))
    elif kind == "stripes":
        for i in range(-5, 6, 2):
            a0, a1 = math.asin(max(-1, (i - 0.5) / 6)), math.asin(min(1, (i + 0.5) / 6))
            x0, x1 = TX + RX * math.sin(a0), TX + RX * math.sin(a1)
            out.append('<rect x="%s" y="0" width="%s" height="%d" fill="%s" stroke="none"/>'
                       % (f(x0), f(x1 - x0), BODY_SIZE[1], extra))
    elif kind in ("stars", "hearts"):
        for j, v in enumerate((0.25, 0.72)):
            for i in range(5):
                u = -0.72 + i * 0.36 + (0.18 if j else 0)
                if abs(u) > 0.9:
                    continue
                x, y = on_side(u, v)
                out.append(star(x, y, 13, extra) if kind == "stars" else heart(x, y, 12, extra))
    elif kind == "rainbow":
        cols = ["#FF6B6B", "#FFA94D", "#FFE066", "#8CE99A", "#74C0FC", "#B197FC"]
        h = SIDE / len(cols)
        for i, c in enumerate(cols):
            out.append(band(i * h - (2 if i == 0 else 0), (i + 1) * h + 40 * (i == len(cols) - 1), c))
    elif kind == "zigzag":
        for y0 in (40, 88):
            pts = []
            for i in range(31):
                x = L + i * (R - L) / 30
                u = (x - TX) / RX
                rim = RY * math.sqrt(max(0.0, 1 - u * u))
                pts.append("%s,%s" % (f(x), f(TY + rim + y0 + (8 if i % 2 else -8))))
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="8"/>' % (" ".join(pts), extra))
    elif kind == "wave":
        for y0 in (70,):
            pts = []
            for i in range(61):
                x = L + i * (R - L) / 60
                u = (x - TX) / RX
                rim = RY * math.sqrt(max(0.0, 1 - u * u))
                pts.append("%s,%s" % (f(x), f(TY + rim + y0 + 9 * math.sin(i * math.pi / 5))))
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="14"/>' % (" ".join(pts), extra))
    elif kind == "candy":
        for i in range(-10, 11):
            x0 = TX + i * 30
            out.append('<path d="M%s 0 l24 0 l-70 %d l-24 0 Z" fill="%s" stroke="none"/>'
                       % (f(x0), BODY_SIZE[1], extra))
    elif kind == "neapolitan":
        out.append(band(SIDE / 3, 2 * SIDE / 3, extra[0]))
        out.append(band(2 * SIDE / 3, SIDE + 40, extra[1]))
    return "\n".join(out)


CAKES = [  # colour, pattern, pattern colour(s)
    ("#FFE3A3", "layers", "#F06292"),   # 1 vanilla with jam layers
    ("#A1673F", "layers", "#FFF1DC"),   # 2 chocolate with cream layers
    ("#FFA8C5", "dots", "#FFFFFF"),     # 3 strawberry with white dots
    ("#A8E6CF", "stripes", "#E8FFF4"),  # 4 mint with stripes
    ("#8EC9FF", "stars", "#FFFFFF"),    # 5 sky blue with stars
    ("#D0B3FF", "hearts", "#FF8FB8"),   # 6 lavender with hearts
    ("#FFFFFF", "rainbow", None),       # 7 rainbow layers
    ("#FFB36B", "zigzag", "#FFFFFF"),   # 8 orange with zigzags
    ("#E5484D", "wave", "#FFF4F4"),     # 9 red velvet with a white wave
    ("#FFE066", "dots", "#FF9F43"),     # 10 lemon with orange dots
    ("#5FD3C8", "candy", "#FFC2DA"),    # 11 teal with pink candy stripes
    ("#8B5A3C", "neapolitan", ("#FFF1D6", "#FF9EBB")),  # 12 chocolate, vanilla, strawberry
]


def cake_group(i, dx=0, dy=0, scale=1):
    colour, kind, extra = CAKES[i]
    edge = darker(colour if colour != "#FFFFFF" else "#D8C8F0")
    clip = "side%d" % i
    parts = [
        '<defs><clipPath id="%s"><path d="%s"/></clipPath></defs>' % (clip, side_path()),
        '<g transform="translate(%s %s) scale(%s)">' % (f(dx), f(dy), scale),
        '<path d="%s" fill="%s" stroke="none"/>' % (side_path(), colour),
        '<g clip-path="url(#%s)">' % clip,
        pattern(kind, colour, extra),
        # light from the left, a little shade on the right
        '<rect x="%s" y="0" width="26" height="%d" fill="#FFFFFF" opacity="0.28" stroke="none"/>' % (f(L + 16), BODY_SIZE[1]),
        '<rect x="%s" y="0" width="34" height="%d" fill="#000000" opacity="0.08" stroke="none"/>' % (f(R - 34), BODY_SIZE[1]),
        "</g>",
        '<path d="%s" fill="none" stroke="%s"/>' % (side_path(), edge),
        '<ellipse cx="%s" cy="%s" rx="%d" ry="%d" fill="%s" stroke="%s"/>'
        % (f(TX), f(TY), RX, RY, lighter(colour if colour != "#FFFFFF" else "#FFE3A3", 0.35), edge),
        "</g>",
    ]
    return "\n".join(parts)


# ---- the icing ("cream"), in its canvas: the top face's middle is at (160, 45) ----

CTX, CTY = CX - CREAM_LEFT, CREAM_TOP - TOP_Y


def drip_depth(style, x):
    u = x / CREAM_RX
    if style == "drip":
        d = 12
        for x0, w, a in ((-132, 9, 26), (-100, 10, 44), (-66, 9, 20), (-36, 11, 52), (0, 9, 30),
                         (34, 10, 46), (68, 9, 24), (102, 10, 40), (134, 8, 22)):
            t = (x - x0) / w
            if abs(t) < 1:
                d = max(d, 12 + a * math.sqrt(1 - t * t) if abs(t) > 0.0 else 12 + a)
        return d
    # scallops
    n = 9
    t = ((u + 1) / 2 * n) % 1
    return 8 + 14 * math.sqrt(max(0.0, 1 - (2 * t - 1) ** 2))


def cream_path(style, dx=0, dy=0, scale=1):
    def p(x, y):
        return "%s,%s" % (f(dx + scale * x), f(dy + scale * y))

    rx, ry = CREAM_RX, CREAM_RY
    pts = []
    for i in range(157):
        x = rx - i * 2 * rx / 156
        u = x / rx
        y = CTY + ry * math.sqrt(max(0.0, 1 - u * u)) + drip_depth(style, x)
        pts.append(p(CTX + x, y))
    return ("M%s A%s %s 0 0 1 %s L%s Z" % (p(CTX - rx, CTY), f(rx * scale), f(ry * scale),
                                           p(CTX + rx, CTY), " L".join(pts)))


CREAMS = [  # colour, edge, sprinkles
    ("#FFFFFF", "drip", None),        # 1 white
    ("#7B4A2E", "drip", None),        # 2 chocolate
    ("#FF9EC4", "drip", None),        # 3 pink
    ("#B5F0D3", "scallop", None),     # 4 mint
    ("#FFF08A", "drip", "rainbow"),   # 5 lemon with sprinkles
    ("#D9C2FF", "scallop", None),     # 6 lavender
    ("#9AD4FF", "drip", None),        # 7 blue
    ("#E3A25B", "drip", None),        # 8 caramel
    ("#FFFFFF", "scallop", "rainbow"),  # 9 white with sprinkles
    ("#FF9EC4", "scallop", "white"),  # 10 pink with white pearls
    ("#7B4A2E", "drip", "rainbow"),   # 11 chocolate with sprinkles
    ("#F0435A", "drip", None),        # 12 strawberry red
]


def sprinkles(kind, dx=0, dy=0, scale=1):
    cols = ["#FF6B6B", "#FFD43B", "#51CF66", "#339AF0", "#CC5DE8", "#FF922B"]
    out = []
    n = 0
    for j, v in enumerate((-0.62, -0.3, 0.0, 0.3, 0.62)):
        for i in range(9):
            u = -0.85 + i * 0.21 + (0.1 if j % 2 else 0)
            if u * u + v * v > 0.8:
                continue
            x, y = CTX + u * (CREAM_RX - 16), CTY + v * (CREAM_RY - 6)
            n += 1
            if kind == "white":
                out.append('<circle cx="%s" cy="%s" r="%s" fill="#FFFFFF" stroke="#E7C6D6" stroke-width="%s"/>'
                           % (f(dx + scale * x), f(dy + scale * y), f(4 * scale), f(1.5 * scale)))
            else:
                a = (n * 47) % 180
                out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="none" '
                           'transform="rotate(%d %s %s)"/>'
                           % (f(dx + scale * (x - 5)), f(dy + scale * (y - 1.5)), f(10 * scale), f(3 * scale),
                              f(1.5 * scale), cols[n % len(cols)], a, f(dx + scale * x), f(dy + scale * y)))
    return "\n".join(out)


def cream_group(i, dx=0, dy=0, scale=1):
    colour, style, extra = CREAMS[i]
    edge = darker(colour if colour != "#FFFFFF" else "#C9D6E8", 0.8)
    top = lighter(colour, 0.3)
    parts = ['<path d="%s" fill="%s" stroke="%s" stroke-width="%s"/>'
             % (cream_path(style, dx, dy, scale), colour, edge, f(3 * scale)),
             '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="none"/>'
             % (f(dx + scale * CTX), f(dy + scale * (CTY - 2)), f(scale * (CREAM_RX - 10)),
                f(scale * (CREAM_RY - 7)), top),
             # a shine on the left of the icing
             '<path d="M%s %s q 10 %s 26 %s" fill="none" stroke="#FFFFFF" stroke-width="%s" opacity="0.7"/>'
             % (f(dx + scale * (CTX - 126)), f(dy + scale * (CTY + 4)), f(scale * 6), f(scale * 16),
                f(5 * scale))]
    if extra:
        parts.append(sprinkles(extra, dx, dy, scale))
    return "\n".join(parts)


# ---- toppings, in a 120 x 120 canvas standing on y = 110 ----

def t_strawberry():
    return ('<path d="M60 110 C30 106 18 74 24 56 C30 40 48 38 60 44 C72 38 90 40 96 56 C102 74 90 106 60 110 Z" '
            'fill="#F03E4F" stroke="#B82335"/>\n'
            + "\n".join('<ellipse cx="%d" cy="%d" rx="2.2" ry="3.4" fill="#FFE58A" stroke="none"/>' % p
                        for p in ((40, 62), (56, 58), (72, 60), (84, 70), (34, 76), (50, 74), (66, 76), (80, 88),
                                  (44, 90), (60, 92), (54, 102), (70, 100)))
            + '\n<path d="M60 46 C50 34 36 36 32 42 C42 44 48 48 52 50 C46 54 40 60 40 62 C50 58 56 54 60 52 '
              'C64 54 70 58 80 62 C80 60 74 54 68 50 C72 48 78 44 88 42 C84 36 70 34 60 46 Z" fill="#5BC25B" stroke="#2F8A3A"/>'
              '\n<path d="M60 44 C60 34 62 26 68 20" fill="none" stroke="#2F8A3A" stroke-width="5"/>')


def t_cherry():
    return ('<path d="M58 72 C58 50 66 28 86 14" fill="none" stroke="#3E8E41" stroke-width="5"/>'
            '\n<path d="M86 14 C74 12 66 20 68 26 C78 28 86 22 86 14 Z" fill="#69C36B" stroke="#3E8E41"/>'
            '\n<circle cx="58" cy="88" r="22" fill="#E0243A" stroke="#A3172A"/>'
            '\n<ellipse cx="50" cy="80" rx="6" ry="8" fill="#FFFFFF" opacity="0.75" stroke="none"/>')


def t_heart():
    return (heart(60, 78, 30, "#7A3E22", "#4E2613", 3)
            + '\n<path d="M40 64 C44 56 52 54 56 58" fill="none" stroke="#B9774F" stroke-width="5"/>'
            + '\n<path d="M44 84 L52 76 M58 90 L70 74 M66 96 L80 80" fill="none" stroke="#FF9EC4" stroke-width="4"/>')


def t_macaron():
    return ('<ellipse cx="60" cy="96" rx="38" ry="13" fill="#FF8FB8" stroke="#D45C8A"/>'
            '\n<rect x="26" y="76" width="68" height="14" rx="7" fill="#FFF4E0" stroke="#E5C9A0"/>'
            '\n<path d="M22 78 C22 52 98 52 98 78 C98 84 22 84 22 78 Z" fill="#FF8FB8" stroke="#D45C8A"/>'
            '\n<path d="M38 66 C44 60 54 58 62 58" fill="none" stroke="#FFFFFF" stroke-width="4" opacity="0.8"/>')


def t_star():
    return (star(60, 66, 46, "#FFD43B", "#E0A800").replace('stroke-width="2"', 'stroke-width="3"')
            + '\n<circle cx="48" cy="64" r="4" fill="#5A3A1A" stroke="none"/>'
              '\n<circle cx="72" cy="64" r="4" fill="#5A3A1A" stroke="none"/>'
              '\n<path d="M50 76 Q60 84 70 76" fill="none" stroke="#5A3A1A" stroke-width="3"/>'
              '\n<circle cx="42" cy="74" r="4" fill="#FF9EC4" stroke="none"/>'
              '\n<circle cx="78" cy="74" r="4" fill="#FF9EC4" stroke="none"/>')


def t_flower():
    out = []
    for k in range(5):
        a = math.radians(90 + 72 * k)
        out.append('<circle cx="%s" cy="%s" r="17" fill="#FF7EB3" stroke="#D84C8A"/>'
                   % (f(60 + 22 * math.cos(a)), f(72 - 22 * math.sin(a))))
    out.append('<circle cx="60" cy="72" r="13" fill="#FFD43B" stroke="#E0A800"/>')
    out.append('<path d="M60 96 L60 110" stroke="#3E8E41" stroke-width="6" fill="none"/>')
    return "\n".join(out)


def t_candle():
    return ('<rect x="48" y="40" width="24" height="70" rx="4" fill="#FFFFFF" stroke="#8BB8E8"/>'
            '\n<path d="M49 52 L71 44 M49 68 L71 60 M49 84 L71 76 M49 100 L71 92" stroke="#4DABF7" stroke-width="6" fill="none"/>'
            '\n<path d="M60 40 L60 32" stroke="#5A3A1A" stroke-width="3" fill="none"/>'
            '\n<path d="M60 4 C72 18 72 30 60 32 C48 30 48 18 60 4 Z" fill="#FFA94D" stroke="#E8590C"/>'
            '\n<path d="M60 16 C65 22 65 28 60 29 C55 28 55 22 60 16 Z" fill="#FFE066" stroke="none"/>')


def t_lollipop():
    # A swirl: an Archimedean spiral from the middle out.
    pts = []
    for i in range(80):
        a = i * 0.2
        r = 2 + 4.2 * a
        if r > 30:
            break
        pts.append("%s,%s" % (f(60 + r * math.cos(a)), f(42 + r * math.sin(a))))
    return ('<rect x="56" y="62" width="8" height="48" rx="3" fill="#FFFFFF" stroke="#C9C9D6"/>'
            '\n<circle cx="60" cy="42" r="34" fill="#FF6B9A" stroke="#C63A68"/>'
            '\n<polyline points="%s" fill="none" stroke="#FFFFFF" stroke-width="6"/>' % " ".join(pts))


def t_crown():
    return ('<path d="M20 104 L14 44 L38 68 L60 30 L82 68 L106 44 L100 104 Z" fill="#FFD43B" stroke="#D19A00"/>'
            '\n<rect x="20" y="92" width="80" height="14" rx="4" fill="#FFC107" stroke="#D19A00"/>'
            '\n<circle cx="14" cy="42" r="7" fill="#FF6B9A" stroke="#C63A68"/>'
            '\n<circle cx="60" cy="28" r="8" fill="#4DABF7" stroke="#1C7ED6"/>'
            '\n<circle cx="106" cy="42" r="7" fill="#FF6B9A" stroke="#C63A68"/>'
            '\n<circle cx="60" cy="76" r="8" fill="#51CF66" stroke="#2B8A3E"/>')


def t_rainbow():
    out = []
    for i, c in enumerate(["#FF6B6B", "#FFA94D", "#FFE066", "#69DB7C", "#4DABF7", "#B197FC"]):
        r = 48 - i * 7
        out.append('<path d="M%d 96 A%d %d 0 0 1 %d 96" fill="none" stroke="%s" stroke-width="8"/>'
                   % (60 - r, r, r, 60 + r, c))
    for cx in (18, 102):
        out.append('<path d="M%d 108 a12 12 0 0 1 4 -22 a14 14 0 0 1 24 0 a12 12 0 0 1 4 22 Z" '
                   'fill="#FFFFFF" stroke="#B8D4EE" transform="translate(-16 0)"/>' % cx)
    return "\n".join(out)


def t_butterfly():
    return ('<path d="M58 60 C40 26 8 30 12 52 C16 70 40 72 58 66 Z" fill="#74C0FC" stroke="#1C7ED6"/>'
            '\n<path d="M62 60 C80 26 112 30 108 52 C104 70 80 72 62 66 Z" fill="#74C0FC" stroke="#1C7ED6"/>'
            '\n<path d="M58 68 C38 70 26 92 38 100 C48 106 56 86 58 74 Z" fill="#B197FC" stroke="#7048E8"/>'
            '\n<path d="M62 68 C82 70 94 92 82 100 C72 106 64 86 62 74 Z" fill="#B197FC" stroke="#7048E8"/>'
            '\n<circle cx="32" cy="50" r="7" fill="#FFE066" stroke="none"/><circle cx="88" cy="50" r="7" fill="#FFE066" stroke="none"/>'
            '\n<rect x="55" y="50" width="10" height="56" rx="5" fill="#5A3A1A" stroke="#3B2410"/>'
            '\n<path d="M58 52 C54 40 48 36 44 34 M62 52 C66 40 72 36 76 34" fill="none" stroke="#3B2410" stroke-width="3"/>'
            '\n<path d="M60 106 L60 110" stroke="#3B2410" stroke-width="4"/>')


def t_donut():
    return ('<circle cx="60" cy="68" r="42" fill="#E8A25B" stroke="#B36B2A"/>'
            '\n<path d="M60 30 C86 30 100 48 98 66 C96 76 90 72 86 80 C80 90 70 84 62 92 C52 98 46 86 36 90 '
            'C26 92 22 80 22 68 C22 46 38 30 60 30 Z" fill="#FF8FB8" stroke="#D45C8A"/>'
            '\n<circle cx="60" cy="66" r="13" fill="#FFF5E6" stroke="#B36B2A"/>'
            + "".join('\n<rect x="%d" y="%d" width="10" height="3.5" rx="1.7" fill="%s" stroke="none" transform="rotate(%d %d %d)"/>'
                      % (x - 5, y - 2, c, a, x, y)
                      for x, y, c, a in ((40, 46, "#FFFFFF", 30), (60, 40, "#FFE066", -20), (80, 48, "#74C0FC", 60),
                                         (86, 66, "#FFFFFF", -40), (38, 68, "#51CF66", 80), (48, 82, "#FFE066", 10),
                                         (74, 80, "#FFFFFF", 45))))


TOPPINGS = [t_strawberry, t_cherry, t_heart, t_macaron, t_star, t_flower,
            t_candle, t_lollipop, t_crown, t_rainbow, t_butterfly, t_donut]
TOPPING_NAMES = ["strawberry", "cherry", "chocolate heart", "macaron", "smiling star", "sugar flower",
                 "candle", "lollipop", "crown", "rainbow", "butterfly", "donut"]


# ---- thumbnails: a 68 x 68 tile with the picture in it ----

TILE = {1: ("#FFF0F6", "#F783AC"), 2: ("#EEF7FF", "#74C0FC"), 3: ("#FFF9DB", "#FCC419")}


def tile(cat, inner):
    fill, edge = TILE[cat]
    return ('<rect x="2.5" y="2.5" width="63" height="63" rx="14" fill="%s" stroke="%s" stroke-width="4"/>\n%s'
            % (fill, edge, inner))


def plain_cake_under_cream(dx, dy, s):
    """The cake's outline in beige, in the icing's canvas, for the icing thumbnails."""
    ox, oy = dx + s * (CTX - TX), dy + s * (CTY - TY)
    return ('<g transform="translate(%s %s) scale(%s)"><path d="%s" fill="#F6DDB0" stroke="#C9A36B" stroke-width="4"/></g>'
            % (f(ox), f(oy), s, side_path()))


def write_all():
    for i in range(12):
        n = i + 1
        save("1/%d.svg" % n, svg(*BODY_SIZE, cake_group(i),
                                 "Cake %d for the stand: the shared round outline, its own colour and pattern." % n))
        s = 0.19
        w, h = BODY_SIZE[0] * s, BODY_SIZE[1] * s
        save("1/Small/%d.svg" % n, svg(THUMB, THUMB, tile(1, cake_group(i, (THUMB - w) / 2, (THUMB - h) / 2, s)),
                                       "Thumbnail of cake %d." % n))
        save("2/%d.svg" % n, svg(*CREAM_SIZE, cream_group(i),
                                 "Icing %d: covers the cake's top face and runs down its side." % n))
        s = 0.18
        w = CREAM_SIZE[0] * s
        dy = (THUMB - s * (CTY + (SIDE + RY + 4 - (CTY - TY)) + 10)) / 2 + 2
        inner = plain_cake_under_cream((THUMB - w) / 2, dy, s) + "\n" + cream_group(i, (THUMB - w) / 2, dy, s)
        save("2/Small/%d.svg" % n, svg(THUMB, THUMB, tile(2, inner), "Thumbnail of icing %d, on a plain cake." % n))
        save("3/%d.svg" % n, svg(120, 120, TOPPINGS[i](), "Topping %d: a %s standing on the bottom edge."
                                 % (n, TOPPING_NAMES[i])))
        save("3/Small/%d.svg" % n, svg(THUMB, THUMB, tile(3, '<g transform="translate(5 3) scale(0.48)">%s</g>'
                                                        % TOPPINGS[i]()), "Thumbnail of topping %d." % n))
    save("blank.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">\n'
                      '  <!-- Nothing: what the rim toppings show before the first topping is chosen. -->\n</svg>\n')


# ---- the scene's own pictures ----

def wy(y):
    """World y to the background's SVG y."""
    return 640 - y


def background():
    out = ['<defs><linearGradient id="wall" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFF6E0"/>'
           '<stop offset="1" stop-color="#FFE9C7"/></linearGradient>'
           '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#9ED8FF"/>'
           '<stop offset="1" stop-color="#D9F1FF"/></linearGradient></defs>',
           '<rect x="0" y="0" width="960" height="%d" fill="url(#wall)" stroke="none"/>' % wy(160)]
    out += ['<rect x="%d" y="0" width="24" height="%d" fill="#FFFFFF" opacity="0.35" stroke="none"/>' % (x, wy(160))
            for x in range(0, 960, 56)]
    # floor: soft pink and white tiles
    for r, y0 in enumerate(range(wy(160), 640, 40)):
        for c, x0 in enumerate(range(-20 * (r % 2), 960, 80)):
            col = "#FFE3EC" if (r + c) % 2 else "#FFFFFF"
            out.append('<rect x="%d" y="%d" width="80" height="40" fill="%s" stroke="#F5CAD8" stroke-width="1.5"/>'
                       % (x0, y0, col))
    # the back counter: cupboards under a worktop
    out.append('<rect x="-4" y="%d" width="968" height="%d" fill="#BFE3F7" stroke="#7FB5D6"/>' % (wy(262), 102))
    for x0 in range(6, 960, 120):
        out.append('<rect x="%d" y="%d" width="108" height="80" rx="8" fill="#D6EEFB" stroke="#8CC1DF"/>'
                   % (x0, wy(252)))
        out.append('<circle cx="%d" cy="%d" r="5" fill="#FFD43B" stroke="#D19A00" stroke-width="2"/>' % (x0 + 54, wy(232)))
    out.append('<rect x="-4" y="%d" width="968" height="14" rx="4" fill="#F8F3EA" stroke="#CDBFA8"/>' % wy(276))
    # tiles behind the worktop
    for x0 in range(0, 960, 32):
        for y0 in (wy(308), wy(340)):
            out.append('<rect x="%d" y="%d" width="32" height="32" fill="#FFFFFF" stroke="#F1DEC0" stroke-width="1.5"/>'
                       % (x0, y0))
    # window with curtains, behind the cake
    out.append('<rect x="324" y="%d" width="312" height="200" rx="10" fill="#FFFFFF" stroke="#D9B98A"/>' % wy(600))
    out.append('<rect x="336" y="%d" width="288" height="176" rx="6" fill="url(#sky)" stroke="#A8CFE8"/>' % wy(588))
    out.append('<circle cx="580" cy="%d" r="22" fill="#FFE066" stroke="#F7B801"/>' % wy(550))
    for cx, cy in ((400, 540), (520, 500)):
        out.append('<path d="M%d %d a16 16 0 0 1 10 -28 a20 20 0 0 1 36 -4 a15 15 0 0 1 14 32 Z" fill="#FFFFFF" stroke="#CDE6F5"/>'
                   % (cx - 30, wy(cy) + 12))
    out.append('<rect x="476" y="%d" width="8" height="176" fill="#FFFFFF" stroke="#D9B98A" stroke-width="2"/>' % wy(588))
    out.append('<rect x="316" y="%d" width="328" height="14" rx="5" fill="#F6D8A8" stroke="#D9B98A"/>' % wy(402))
    for x0, d in ((300, 1), (660, -1)):
        out.append('<path d="M%d %d C%d %d %d %d %d %d L%d %d C%d %d %d %d %d %d Z" fill="#FF9EC4" stroke="#E0609A"/>'
                   % (x0, wy(612), x0 + d * 60, wy(600), x0 + d * 20, wy(470), x0 + d * 46, wy(410),
                      x0, wy(410), x0 - d * 6, wy(470), x0 - d * 4, wy(560), x0, wy(612)))
    out.append('<rect x="286" y="%d" width="388" height="12" rx="6" fill="#E8A25B" stroke="#B36B2A"/>' % wy(618))
    # left wall: a shelf with jars, a rail with spoons
    out.append('<rect x="186" y="%d" width="118" height="10" rx="4" fill="#E8A25B" stroke="#B36B2A"/>' % wy(440))
    for x0, col, lid in ((196, "#FFFFFF", "#FF8FB8"), (232, "#FFF3BF", "#74C0FC"), (268, "#FFE3EC", "#69DB7C")):
        out.append('<rect x="%d" y="%d" width="30" height="40" rx="8" fill="%s" stroke="#C8B59A"/>' % (x0, wy(480), col))
        out.append('<rect x="%d" y="%d" width="34" height="10" rx="4" fill="%s" stroke="%s"/>' % (x0 - 2, wy(486), lid, darker(lid)))
    out.append('<rect x="190" y="%d" width="110" height="6" rx="3" fill="#B0B7C3" stroke="#7C8591" stroke-width="2"/>' % wy(560))
    for x0 in (204, 232, 260, 288):
        out.append('<path d="M%d %d L%d %d" stroke="#7C8591" stroke-width="3" fill="none"/>' % (x0, wy(556), x0, wy(512)))
    out.append('<ellipse cx="204" cy="%d" rx="9" ry="12" fill="#FFA94D" stroke="#D9480F"/>' % wy(506))
    out.append('<path d="M232 %d c-12 0 -12 -26 0 -30 c12 4 12 30 0 30 Z" fill="none" stroke="#7C8591" stroke-width="3"/>' % wy(482))
    out.append('<rect x="252" y="%d" width="16" height="22" rx="3" fill="#74C0FC" stroke="#1C7ED6"/>' % wy(516))
    out.append('<circle cx="288" cy="%d" r="10" fill="#69DB7C" stroke="#2B8A3E"/>' % wy(504))
    # right wall: a clock (the board the category buttons sit on is a picture of its own, itemBoard,
    # which leaves the cake's picture with them)
    out.append('<circle cx="725" cy="%d" r="38" fill="#FFFFFF" stroke="#FF8FB8" stroke-width="7"/>' % wy(530))
    out.append('<path d="M725 %d L725 %d M725 %d L745 %d" stroke="#5A3A1A" stroke-width="4" fill="none"/>'
               % (wy(530), wy(556), wy(530), wy(530)))
    # bunting along the top
    out.append('<path d="M0 8 Q120 52 240 8 Q360 52 480 8 Q600 52 720 8 Q840 52 960 8" fill="none" stroke="#D08A3A" stroke-width="2"/>')
    cols = ["#FF6B6B", "#4DABF7", "#FFD43B", "#69DB7C", "#CC5DE8", "#FFA94D"]
    for i, x in enumerate(range(20, 960, 40)):
        u = ((x % 240) - 120) / 120.0
        y = 8 + 22 * (1 - u * u)
        out.append('<path d="M%s %s L%s %s L%s %s Z" fill="%s" stroke="#FFFFFF" stroke-width="1.5"/>'
                   % (f(x - 8), f(y), f(x + 8), f(y), f(x), f(y + 18), cols[i % len(cols)]))
    # the table in the middle, with a pink cloth
    out.append('<ellipse cx="%d" cy="%d" rx="92" ry="14" fill="#E8A25B" stroke="#B36B2A"/>' % (CX, wy(36)))
    out.append('<rect x="%d" y="%d" width="36" height="%d" fill="#E8A25B" stroke="#B36B2A"/>' % (CX - 18, wy(128), 92))
    pts = []
    for i in range(41):
        x = -214 + i * 428 / 40
        u = x / 214
        y = TABLE_Y - 32 * math.sqrt(max(0, 1 - u * u)) - 22 - 8 * abs(math.sin(i * math.pi / 4))
        pts.append("%s,%s" % (f(CX + x), f(wy(y))))
    out.append('<path d="M%d %d A214 32 0 0 1 %d %d L%s Z" fill="#FF8FB8" stroke="#D45C8A"/>'
               % (CX - 214, wy(TABLE_Y), CX + 214, wy(TABLE_Y), " L".join(reversed(pts))))
    out.append('<ellipse cx="%d" cy="%d" rx="214" ry="32" fill="#FFB8D2" stroke="#D45C8A"/>' % (CX, wy(TABLE_Y)))
    out.append('<ellipse cx="%d" cy="%d" rx="170" ry="22" fill="none" stroke="#FFFFFF" stroke-width="3" '
               'stroke-dasharray="10 8"/>' % (CX, wy(TABLE_Y)))
    return "\n".join(out)


def stand():
    px, py = CX - STAND_LEFT, STAND_TOP - PLATE_Y
    foot_y = STAND_TOP - TABLE_Y
    return "\n".join([
        '<ellipse cx="%d" cy="%d" rx="62" ry="11" fill="#D7E3F0" stroke="#8FA6BF"/>' % (px, foot_y),
        '<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="#E9F1F9" stroke="#8FA6BF"/>'
        % (px - 22, py + 40, px + 22, py + 40, px + 30, foot_y, px - 30, foot_y),
        '<path d="M%d %d A%d %d 0 0 0 %d %d L%d %d A%d %d 0 0 1 %d %d Z" fill="#D7E3F0" stroke="#8FA6BF"/>'
        % (px - PLATE_RX, py, PLATE_RX, PLATE_RY, px + PLATE_RX, py, px + PLATE_RX, py + 10, PLATE_RX, PLATE_RY,
           px - PLATE_RX, py + 10),
        '<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#F4F8FC" stroke="#8FA6BF"/>' % (px, py, PLATE_RX, PLATE_RY),
        '<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="none" stroke="#C6D5E5" stroke-width="2"/>'
        % (px, py + 2, PLATE_RX - 16, PLATE_RY - 6),
    ])


def bear():
    fur, edge = "#C98A55", "#8F5A2E"
    return "\n".join([
        # body and legs, sitting
        '<ellipse cx="75" cy="128" rx="42" ry="36" fill="%s" stroke="%s"/>' % (fur, edge),
        '<path d="M50 120 C56 108 94 108 100 120 L98 150 C90 158 60 158 52 150 Z" fill="#FFFFFF" stroke="#D0D7E2"/>',
        '<ellipse cx="46" cy="156" rx="20" ry="12" fill="%s" stroke="%s"/>' % (fur, edge),
        '<ellipse cx="104" cy="156" rx="20" ry="12" fill="%s" stroke="%s"/>' % (fur, edge),
        '<ellipse cx="40" cy="156" rx="8" ry="7" fill="#F6D1AE" stroke="none"/>',
        '<ellipse cx="110" cy="156" rx="8" ry="7" fill="#F6D1AE" stroke="none"/>',
        # arms; the right one waves a whisk
        '<ellipse cx="36" cy="118" rx="12" ry="20" fill="%s" stroke="%s" transform="rotate(25 36 118)"/>' % (fur, edge),
        '<path d="M120 96 L136 60" stroke="#7C8591" stroke-width="4" fill="none"/>',
        '<path d="M136 60 c-14 -6 -10 -30 4 -34 c12 6 8 30 -4 34 Z M136 60 c-4 -12 0 -28 4 -34" fill="none" '
        'stroke="#7C8591" stroke-width="3"/>',
        '<ellipse cx="114" cy="108" rx="12" ry="20" fill="%s" stroke="%s" transform="rotate(-35 114 108)"/>' % (fur, edge),
        # head
        '<circle cx="42" cy="56" r="14" fill="%s" stroke="%s"/>' % (fur, edge),
        '<circle cx="108" cy="56" r="14" fill="%s" stroke="%s"/>' % (fur, edge),
        '<circle cx="42" cy="56" r="7" fill="#F6D1AE" stroke="none"/>',
        '<circle cx="108" cy="56" r="7" fill="#F6D1AE" stroke="none"/>',
        '<circle cx="75" cy="74" r="36" fill="%s" stroke="%s"/>' % (fur, edge),
        '<ellipse cx="75" cy="86" rx="17" ry="13" fill="#F6D1AE" stroke="none"/>',
        '<ellipse cx="75" cy="80" rx="6" ry="4.5" fill="#4A2C17" stroke="none"/>',
        '<path d="M67 90 Q75 97 83 90" fill="none" stroke="#4A2C17" stroke-width="3"/>',
        '<circle cx="61" cy="68" r="4.5" fill="#2B1A0E" stroke="none"/>',
        '<circle cx="89" cy="68" r="4.5" fill="#2B1A0E" stroke="none"/>',
        '<circle cx="52" cy="82" r="5" fill="#FF9EC4" opacity="0.8" stroke="none"/>',
        '<circle cx="98" cy="82" r="5" fill="#FF9EC4" opacity="0.8" stroke="none"/>',
        # chef's hat
        '<rect x="52" y="34" width="46" height="12" rx="4" fill="#FFFFFF" stroke="#C9D1DD"/>',
        '<path d="M54 36 C40 34 38 14 54 14 C56 2 72 0 76 8 C82 0 98 4 96 16 C110 16 108 36 96 36 Z" '
        'fill="#FFFFFF" stroke="#C9D1DD"/>',
    ])


def item_board():
    # 126 x 400 with a margin for the outline; its middle goes at (875, 388) on the screen.
    return '<rect x="2" y="2" width="126" height="400" rx="30" fill="#FFFFFF" opacity="0.6" stroke="#F5CAD8"/>'


def panel():
    out = ['<rect x="2" y="2" width="100" height="428" rx="24" fill="#FFFFFF" opacity="0.92" stroke="#F783AC" stroke-width="4"/>']
    for gy in (297, 222, 145, 69):
        out.append('<rect x="15" y="%d" width="74" height="74" rx="16" fill="#FFF0F6" stroke="none"/>' % (402 - gy - 37))
    return "\n".join(out)


def page_button(up):
    arrow = "M20 28 L32 16 L44 28" if up else "M20 16 L32 28 L44 16"
    return ('<rect x="2" y="2" width="60" height="40" rx="14" fill="#FF922B" stroke="#D9600F"/>\n'
            '<path d="%s" fill="none" stroke="#FFFFFF" stroke-width="7"/>' % arrow)


def category_button(cat):
    fill, edge = {0: ("#FF8FB8", "#D45C8A"), 1: ("#74C0FC", "#1C7ED6"), 2: ("#FFD43B", "#E0A800")}[cat]
    out = ['<circle cx="55" cy="55" r="51" fill="%s" stroke="%s" stroke-width="4"/>' % (fill, edge),
           '<circle cx="55" cy="55" r="42" fill="#FFFFFF" stroke="none" opacity="0.9"/>']
    if cat == 0:
        s = 0.22
        out.append(cake_group(6, 55 - BODY_SIZE[0] * s / 2, 55 - BODY_SIZE[1] * s / 2, s))
    elif cat == 1:
        s = 0.22
        dx, dy = 55 - CREAM_SIZE[0] * s / 2, 30
        out.append(plain_cake_under_cream(dx, dy, s))
        out.append(cream_group(2, dx, dy, s))
    else:
        out.append('<g transform="translate(14 22) scale(0.5)">%s</g>' % t_strawberry())
        out.append('<g transform="translate(46 26) scale(0.45)">%s</g>' % t_cherry())
    return "\n".join(out)


def write_scene():
    save("bg.svg", svg(960, 640, background(), "The kitchen: a window behind the table, cupboards, a shelf "
                       "with jars and a clock."))
    save("stand.svg", svg(*STAND_SIZE, stand(), "The cake stand: a plate on a short foot, on the table."))
    save("bear.svg", svg(150, 170, bear(), "A teddy in a chef's hat sitting on the worktop, waving a whisk."))
    save("itemBoard.svg", svg(130, 404, item_board(), "The calm board on the kitchen's right wall that the "
                              "category buttons sit on."))
    save("panel.svg", svg(104, 432, panel(), "The sliding grid's panel: four wells for the thumbnails."))
    save("flash.svg", svg(16, 16, '<rect x="0" y="0" width="16" height="16" fill="#FFFFFF" stroke="none"/>',
                          "Plain white, stretched by the game: the camera's flash and the saved picture's frame."))
    save("pageUp.svg", svg(64, 44, page_button(True), "Page back: an arrow up."))
    save("pageDown.svg", svg(64, 44, page_button(False), "Page forward: an arrow down."))
    for c in range(3):
        save("item%d.svg" % c, svg(110, 110, category_button(c),
                                   ["Category button: cakes (a rainbow cake).", "Category button: icings (a pink drip on a cake).",
                                    "Category button: toppings (a strawberry and a cherry)."][c]))


if __name__ == "__main__":
    write_all()
    write_scene()
