#!/usr/bin/env python3
"""Draws a layout document (docs/layout.md) at chosen timeline frames into a PNG, to look at it.

    art/layouts/preview_layout.py selectionScene.csb out.png [--frame N] [--at lightsLayer.csb=N]
                                  [--extra IMAGE@X,Y ...]

--frame sets the frame of the document's own timeline (default 0), --at that of an embedded
layout's timeline, --extra draws an image (centred, root space) on top, e.g. the buttons the game
adds in code. It writes an SVG that places the baked PNGs and renders it with rsvg-convert, so it
needs the assets to be baked. This is a look-see tool, not the game's renderer: it follows the
format's rules (anchor, clockwise rotation, opacity multiplied down, z then document order).
"""

import argparse
import base64
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
SEARCH = ["", "Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"]


def find(name):
    for d in SEARCH:
        p = os.path.join(ASSETS, d, name)
        if os.path.isfile(p):
            return p
    sys.exit("preview: cannot find " + name)


def data_uri(path):
    # rsvg-convert will not load files outside the SVG's folder, so the pictures go inline.
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def ease(kind, t):
    if kind == "step":
        return 0.0
    if kind == "cubicIn":
        return t ** 3
    if kind == "cubicOut":
        return 1 - (1 - t) ** 3
    if kind == "cubicInOut":
        return 4 * t ** 3 if t < 0.5 else 1 - (-2 * t + 2) ** 3 / 2
    if kind == "backInOut":
        s = 1.70158 * 1.525
        t *= 2
        if t < 1:
            return 0.5 * (t * t * ((s + 1) * t - s))
        t -= 2
        return 0.5 * (t * t * ((s + 1) * t + s) + 2)
    return t


def value_at(track, frame):
    keys = track["keys"]
    prop = track["property"]
    if frame <= keys[0]["frame"]:
        return keys[0]["value"]
    for a, b in zip(keys, keys[1:]):
        if a["frame"] <= frame < b["frame"]:
            if prop in ("visible", "image"):
                return a["value"]
            t = ease(a.get("interp", "linear"), (frame - a["frame"]) / (b["frame"] - a["frame"]))
            va, vb = a["value"], b["value"]
            if isinstance(va, list) or isinstance(vb, list):
                va = va if isinstance(va, list) else [va, va]
                vb = vb if isinstance(vb, list) else [vb, vb]
                return [x + (y - x) * t for x, y in zip(va, vb)]
            return va + (vb - va) * t
    return keys[-1]["value"]


def expand(entry):
    """Returns the node with embedded layouts resolved; each embedded root remembers its document."""
    node = dict(entry)
    if node.get("kind") == "layout":
        doc = json.load(open(find(node["file"])))
        inner = expand(doc["root"])
        inner["_timeline"] = doc.get("timeline")
        inner["_file"] = node["file"]
        for k, v in node.items():
            if k not in ("kind", "file", "children"):
                inner[k] = v
        return inner
    node["children"] = [expand(c) for c in node.get("children", [])]
    return node


def first_named(node, name):
    if node.get("name") == name:
        return node
    for c in node.get("children", []):
        hit = first_named(c, name)
        if hit is not None:
            return hit
    return None


def apply_timeline(node, timeline, frame):
    for tr in (timeline or {}).get("tracks", []):
        target = node if not tr.get("node") else first_named(node, tr["node"])
        if target is not None and tr.get("keys"):
            target[tr["property"]] = value_at(tr, frame)


def svg_node(node, out):
    if not node.get("visible", True):
        return
    kind = node.get("kind", "node")
    w, h = node.get("size", [0, 0])
    image = None
    if kind == "sprite" and node.get("image"):
        image = find(node["image"])
        w, h = png_size(image)
    ax, ay = node.get("anchor", [0.5, 0.5] if kind == "sprite" else [0, 0])
    sc = node.get("scale", 1)
    sx, sy = sc if isinstance(sc, list) else (sc, sc)
    px, py = node.get("position", [0, 0])
    rot = node.get("rotation", 0)
    out.append('<g transform="translate(%g %g) rotate(%g) scale(%g %g) translate(%g %g)" opacity="%g">'
               % (px, py, -rot, sx, sy, -ax * w, -ay * h, node.get("opacity", 1)))
    if image:
        out.append('<image href="%s" x="0" y="0" width="%d" height="%d" '
                   'transform="translate(0 %d) scale(1 -1)"/>' % (data_uri(image), w, h, h))
    kids = sorted(enumerate(node.get("children", [])), key=lambda p: (p[1].get("z", 0), p[0]))
    for _, c in kids:
        svg_node(c, out)
    out.append("</g>")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("layout")
    ap.add_argument("out")
    ap.add_argument("--frame", type=int, default=0)
    ap.add_argument("--at", action="append", default=[])
    ap.add_argument("--extra", action="append", default=[])
    args = ap.parse_args()

    doc = json.load(open(find(args.layout)))
    root = expand(doc["root"])
    frames = dict((a.split("=")[0], int(a.split("=")[1])) for a in args.at)

    def run_embedded(node):
        for c in node.get("children", []):
            if "_file" in c:
                apply_timeline(c, c["_timeline"], frames.get(c["_file"], 0))
            run_embedded(c)

    run_embedded(root)
    apply_timeline(root, doc.get("timeline"), args.frame)
    w, h = root.get("size", [960, 640])
    root["position"], root["anchor"] = [0, 0], [0, 0]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (w, h),
           '<g transform="translate(0 %d) scale(1 -1)">' % h]
    svg_node(root, out)
    for e in args.extra:
        img, xy = e.split("@")
        x, y = (float(v) for v in xy.split(","))
        path = find(img)
        iw, ih = png_size(path)
        out.append('<image href="%s" x="0" y="0" width="%d" height="%d" '
                   'transform="translate(%g %g) scale(1 -1)"/>' % (data_uri(path), iw, ih, x - iw / 2, y + ih / 2))
    out.append("</g></svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write("\n".join(out))
    subprocess.run(["rsvg-convert", "-o", args.out, f.name], check=True)
    os.unlink(f.name)


if __name__ == "__main__":
    main()
