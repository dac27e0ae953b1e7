#!/usr/bin/env python3
"""Writes the layout of the cake decorating activity (format: docs/layout.md), and what the scene
needs of it for tools/check-content.

    python3 art/layouts/cake_layouts.py          # rewrites the files below; commit them with it
    python3 art/layouts/cake_layouts.py --check  # exit 1, naming them, if any is not what it would
                                                 # write (the cake's table changed without it)

  assets/scenes/cakeMakingLevel3.csb   the kitchen, the cake on its stand, the girl and the teddy,
                                       the three category buttons and the sliding grid
  tools/needs/cake.json

The categories (their buttons, folders, targets, bursts and sounds, the rim places of the
toppings), the grid's pages, cells and places and the buttons the game puts up in code are read
from the table the game is built with, scenes/cake/cake.json (docs/content.md); what only the
pictures need (where the category buttons, the girl and the teddy stand, the grid's own parts) is
below. What the game relies on:
  - The root is the screen (the game adds it at (0, 0) unscaled): 960 x 640, origin bottom-left.
  - The category buttons (the table's "item0", "item1", "item2": cakes, icings, toppings) are
    direct children of the root; the game tests their boxes in the root's space.
  - The decoration targets are sprites in the group "cake" (placed at the origin, so their world
    position is their position), each anchored in its middle:
        cakeUpperPart  the cake on the stand; shows cakeMaking/1/1.png at the start
        cream          the icing; hidden at the start (the game shows it when one is chosen)
        decor2         the big topping in the middle of the top; hidden at the start
        decor3..decor8 six small toppings round the rim (the toppings' "rim"), visible from the
                       start and showing cakeMaking/blank.png (nothing) until the game gives them
                       cakeMaking/3/1..6.png
    Each category's pictures share one size and are drawn for their target's place
    (art/images/scenes/cakeMaking/cake_geometry.py), so any picture sits right on the cake.
  - "itemBoard", a direct child of the root, is the board on the right wall that the category
    buttons sit on; the game hides it with them while it takes the cake's picture.
  - "grid" (a plain node, 94 x 340, anchor (0.5, 0.4)) starts at the table's gridHidden, out of
    sight, like the place the game slides it back to; shown at gridShown. Its children: the panel,
    "gridbtn0" (page forward, an arrow down, below the last cell) and "gridbtn1" (page back, an
    arrow up, above the first cell); the game adds the thumbnails at the table's cells.
  - Timeline (30 fps):
        charactersIn [0, 30]    the girl walks in from the left, the teddy pops up on the worktop
        btnsIn       [31, 60]   the three category buttons pop up one after another (scale 0 before)
        btnsBlink    [61, 106]  looped: each category button in turn swells and wiggles; the loop
                                starts and ends with all three at rest
    Only the girl, the teddy and the category buttons are keyed (position of the girl, scale of the
    teddy, scale and rotation of the buttons). Nothing the game moves, shows or re-pictures is keyed
    (the grid, its buttons, the targets), and no visibility at all: the looping btnsBlink applies
    every track each frame, and must not undo the snapshot's hiding of the buttons.

The script checks its own output (ranges, keyed nodes, poses, controls apart and out of reach) and
stops with a message if a change breaks one of those. The output is a pure function of this script
and the table: running it again gives the same bytes.
"""

import json
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "art", "images", "scenes", "cakeMaking"))
import cake_geometry as geo  # noqa: E402
import layoutdoc  # noqa: E402
from layoutdoc import key, sprite, track  # noqa: E402
from preview_layout import value_at  # noqa: E402

TABLE_FILE = os.path.join(ROOT, "scenes", "cake", "cake.json")
NEEDS = os.path.join(ROOT, "tools", "needs", "cake.json")
with open(TABLE_FILE, encoding="utf-8") as f:
    TABLE = json.load(f)

FILE = TABLE["layout"]
FPS = 30
W, H = 960, 640

CHARACTERS_IN = (0, 30)
BTNS_IN = (31, 60)
BTNS_BLINK = (61, 106)

CATEGORIES = TABLE["categories"]
BUTTONS = [c["button"] for c in CATEGORIES]
ITEMS = [(875, 505), (875, 380), (875, 255)]  # the category buttons' places: cakes, icings, toppings
ITEM_BOARD_AT = (875, 388)  # the board behind them, its middle
GIRL_FROM, GIRL_AT = (-90, 24), (240, 24)
GIRL_ARRIVES = 24
BEAR_AT = (725, 266)

GRID_SIZE, GRID_ANCHOR = (94, 340), (0.5, 0.4)
GRID_SHOWN, GRID_HIDDEN = tuple(TABLE["gridShown"]), tuple(TABLE["gridHidden"])
CELLS = [tuple(c) for c in TABLE["cells"]]
OPTIONS = TABLE["pages"] * len(CELLS)  # pictures in each category
THUMB = 68
PAGE_FORWARD_AT, PAGE_BACK_AT = (47, 2), (47, 368)
PANEL_AT = (47, 186)

# Controls the game places in code: (centre, picture), and the largest a category button grows.
CODE_BUTTONS = {name: (tuple(TABLE[name]), "misc/%s.png" % picture)
                for name, picture in (("next", "next"), ("home", "home"), ("sound", "soundOn"),
                                      ("capture", "capture"))}
BLINK_SCALE = 1.12


def png_size(rel):
    with open(os.path.join(layoutdoc.ASSETS, rel), "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


def fail(what):
    sys.exit("cake_layouts: " + what)


def cubic_out(t):
    t = max(0.0, min(1.0, t))
    return 1 - (1 - t) ** 3


# ---- nodes ----

def targets():
    body, cream, topping = CATEGORIES
    kids = [sprite("stand", "cakeMaking/stand.png", geo.STAND_AT, z=0),
            sprite(body["target"], body["folder"] + "1.png", geo.BODY_AT, z=1),
            sprite(cream["target"], cream["folder"] + "1.png", geo.CREAM_AT, z=2, visible=False)]
    for name, (angle, scale) in geo.RING.items():
        behind = math.sin(math.radians(angle)) > 0.1
        kids.append(sprite(name, "cakeMaking/blank.png", ring_at(angle, scale), scale=scale, z=3 if behind else 5))
    kids.append(sprite(topping["target"], topping["folder"] + "1.png", geo.DECOR2_AT, z=4, visible=False))
    return kids


def ring_at(angle, scale):
    a = math.radians(angle)
    return (geo.CX + geo.RING_RX * math.cos(a), geo.TOP_Y + geo.RING_RY * math.sin(a) + geo.BASE_LIFT * scale)


def children():
    grid = {"name": "grid", "position": list(GRID_HIDDEN), "size": list(GRID_SIZE), "anchor": list(GRID_ANCHOR),
            "z": 4, "children": [
                sprite("gridBg", "cakeMaking/panel.png", PANEL_AT, z=0),
                sprite("gridbtn0", "cakeMaking/pageDown.png", PAGE_FORWARD_AT, z=1),
                sprite("gridbtn1", "cakeMaking/pageUp.png", PAGE_BACK_AT, z=1)]}
    kids = [sprite("bg", "cakeMaking/bg.png", (0, 0), anchor=[0, 0], z=0),
            sprite("bear", "cakeMaking/bear.png", BEAR_AT, anchor=[0.5, 0], scale=0, z=1),
            sprite("itemBoard", "cakeMaking/itemBoard.png", ITEM_BOARD_AT, z=1),
            {"name": "cake", "position": [0, 0], "z": 2, "children": targets()},
            sprite("girl", "shopping/girl.png", GIRL_FROM, anchor=[0.5, 0], z=3)]
    for c, at in enumerate(ITEMS):
        kids.append(sprite(BUTTONS[c], "cakeMaking/item%d.png" % c, at, scale=0, z=3))
    kids.append(grid)
    return kids


# ---- timeline ----

def girl_track():
    keys = []
    for f in range(0, GIRL_ARRIVES + 1, 2):
        u = f / GIRL_ARRIVES
        x = GIRL_FROM[0] + (GIRL_AT[0] - GIRL_FROM[0]) * cubic_out(u)
        hop = 7 * abs(math.sin(math.pi * f / 6)) * (1 - u * u)
        keys.append(key(f, [x, GIRL_AT[1] + hop]))
    return track("girl", "position", keys)


def tracks():
    t = [girl_track(),
         track("bear", "scale", [key(8, 0, "cubicOut"), key(20, 1.15, "cubicInOut"), key(CHARACTERS_IN[1], 1)])]
    for c, name in enumerate(BUTTONS):
        a = BTNS_IN[0] + 6 * c
        b = BTNS_BLINK[0] + 15 * c
        t.append(track(name, "scale", [
            key(a, 0, "cubicOut"), key(a + 10, 1.15, "cubicInOut"), key(a + 16, 1, "step"),
            key(b, 1, "cubicInOut"), key(b + 7, BLINK_SCALE, "cubicInOut"), key(b + 14, 1)]))
        t.append(track(name, "rotation", [
            key(b, 0, "cubicInOut"), key(b + 4, -7, "cubicInOut"), key(b + 9, 7, "cubicInOut"), key(b + 14, 0)]))
    return t


def document():
    doc = {
        "version": 1,
        "root": {"name": "cakeMakingRoot", "size": [W, H], "children": children()},
        "timeline": {"fps": FPS, "frames": BTNS_BLINK[1] + 1,
                     "animations": [{"name": "charactersIn", "start": CHARACTERS_IN[0], "end": CHARACTERS_IN[1]},
                                    {"name": "btnsIn", "start": BTNS_IN[0], "end": BTNS_IN[1]},
                                    {"name": "btnsBlink", "start": BTNS_BLINK[0], "end": BTNS_BLINK[1]}],
                     "tracks": tracks()},
    }
    verify(doc)
    return doc


# ---- checks of the output ----

def verify(doc):
    tl = doc["timeline"]
    nodes = {}

    def walk(n, parent):
        nodes[n["name"]] = (n, parent)
        for c in n.get("children", []):
            walk(c, n)
    walk(doc["root"], None)

    def at(name, prop, frame, default):
        for tr in tl["tracks"]:
            if tr["node"] == name and tr["property"] == prop:
                return value_at(tr, frame)
        return default

    # Ranges in bounds, in order, not overlapping.
    ranges = [(a["start"], a["end"]) for a in tl["animations"]]
    for (a0, a1), (b0, b1) in zip(ranges, ranges[1:]):
        if not (a0 <= a1 < b0 <= b1):
            fail("animation ranges %s and %s overlap or are out of order" % ((a0, a1), (b0, b1)))
    if ranges[-1][1] >= tl["frames"]:
        fail("an animation runs past the timeline's %d frames" % tl["frames"])

    # Only what the animations are about is keyed, and never visibility.
    allowed = {("girl", "position"), ("bear", "scale")} | {(b, p) for b in BUTTONS
                                                          for p in ("scale", "rotation")}
    for tr in tl["tracks"]:
        if (tr["node"], tr["property"]) not in allowed:
            fail("%s's %s is keyed, but the game owns it" % (tr["node"], tr["property"]))
        if tr["node"] not in nodes:
            fail("a track keys the missing node %s" % tr["node"])
        if any(k["frame"] >= tl["frames"] for k in tr["keys"]):
            fail("a key of %s lies past the end" % tr["node"])

    # Poses: frame 0 before anything came in; each animation's end where the next one starts from.
    girl_w = png_size("scenes/shopping/girl.png")[0]
    if at("girl", "position", 0, None)[0] + girl_w / 2 > 0:
        fail("the girl can be seen at frame 0")
    if at("girl", "position", CHARACTERS_IN[1], None) != list(GIRL_AT):
        fail("the girl is not in her place when charactersIn ends")
    if at("bear", "scale", 0, 1) != 0 or at("bear", "scale", CHARACTERS_IN[1], 0) != 1:
        fail("the teddy must pop from nothing to full size in charactersIn")
    for name in BUTTONS:
        if at(name, "scale", 0, 1) != 0 or at(name, "scale", BTNS_IN[0], 1) != 0:
            fail("%s must be of no size until btnsIn" % name)
        for f in (BTNS_IN[1], BTNS_BLINK[0], BTNS_BLINK[1]):
            if at(name, "scale", f, 0) != 1 or at(name, "rotation", f, 0) != 0:
                fail("%s is not at rest at frame %d" % (name, f))

    # Targets: anchored in the middle, pictures of their category's size, toppings on the icing.
    for category, size in zip(CATEGORIES, (geo.BODY_SIZE, geo.CREAM_SIZE, (geo.TOPPING_SIZE,) * 2)):
        name = category["target"]
        for n in range(1, OPTIONS + 1):
            picture = "%s%d.png" % (category["folder"], n)
            if tuple(png_size("scenes/" + picture)) != tuple(size):
                fail("%s is not %s" % (picture, size))
        if nodes[name][0].get("anchor", [0.5, 0.5]) != [0.5, 0.5]:
            fail("%s must be anchored in its middle" % name)
    for name, (angle, scale) in geo.RING.items():
        x, y = ring_at(angle, scale)
        base = (x - geo.CX, y - scale * geo.BASE_LIFT - geo.TOP_Y)
        half = scale * geo.TOPPING_SIZE * 0.42
        if ((abs(base[0]) + half) / geo.RX) ** 2 + (base[1] / geo.RY) ** 2 > 1:
            fail("%s does not stand on the top of the cake" % name)

    # Controls apart: the category buttons (one swollen at a time), the buttons placed in code, and
    # with the grid shown its buttons and thumbnails.
    def box(centre, size, scale=1.0):
        w, h = size[0] * scale, size[1] * scale
        return (centre[0] - w / 2, centre[1] - h / 2, centre[0] + w / 2, centre[1] + h / 2)

    def overlap(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

    def grid_box(grid_at, local, size):
        ox = grid_at[0] - GRID_ANCHOR[0] * GRID_SIZE[0]
        oy = grid_at[1] - GRID_ANCHOR[1] * GRID_SIZE[1]
        return box((ox + local[0], oy + local[1]), size)

    controls = {name: box(c, png_size(p)) for name, (c, p) in CODE_BUTTONS.items()}
    item_size = png_size("scenes/cakeMaking/item0.png")
    for c, centre in enumerate(ITEMS):
        controls[BUTTONS[c]] = box(centre, item_size, BLINK_SCALE)
    page = png_size("scenes/cakeMaking/pageUp.png")
    controls["gridbtn0"] = grid_box(GRID_SHOWN, PAGE_FORWARD_AT, page)
    controls["gridbtn1"] = grid_box(GRID_SHOWN, PAGE_BACK_AT, page)
    for k, cell in enumerate(CELLS):
        controls["cell%d" % k] = grid_box(GRID_SHOWN, cell, (THUMB, THUMB))
    names = sorted(controls)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            if {a, b} == {"home", "capture"}:
                continue  # both placed by the game at its own positions
            if a in BUTTONS and b in BUTTONS:
                pa = box(ITEMS[BUTTONS.index(a)], item_size)  # only one swells at a time
                if overlap(pa, controls[b]) and overlap(controls[a], box(ITEMS[BUTTONS.index(b)], item_size)):
                    fail("%s and %s overlap" % (a, b))
                continue
            if overlap(controls[a], controls[b]):
                fail("%s and %s overlap" % (a, b))
        if not (0 <= controls[a][0] and controls[a][2] <= W and 0 <= controls[a][1] and controls[a][3] <= H):
            fail("%s is not wholly on the screen" % a)
    # With the grid where it starts and where it slides back to, nothing of it can be touched.
    for grid_at in (tuple(nodes["grid"][0]["position"]), GRID_HIDDEN):
        for local, size in [(PAGE_FORWARD_AT, page), (PAGE_BACK_AT, page), (PANEL_AT, png_size(
                "scenes/cakeMaking/panel.png"))] + [(c, (THUMB, THUMB)) for c in CELLS]:
            if grid_box(grid_at, local, size)[2] >= 0:
                fail("part of the grid can be seen or touched at %s" % (grid_at,))


# ---- the table, against what the pictures are drawn for ----

def check_table():
    if len(CATEGORIES) != len(ITEMS):
        fail("the table has %d categories; the layout has places for %d buttons" % (len(CATEGORIES), len(ITEMS)))
    rims = [c.get("rim", []) for c in CATEGORIES]
    if rims != [[], [], list(geo.RING)]:
        fail("only the toppings fill the rim, and its places are %s (cake_geometry.py)" % ", ".join(geo.RING))


# ---- what the scene needs of its layout (tools/needs/cake.json, read by check-content) ----

# Pictures and effects the scene names in code, beside those of the table.
SHARED_PICTURES = ["black.png", "next.png", "home.png", "capture.png", "soundOn.png", "soundOff.png",
                   "cakeMaking/blank.png"]


def rounded(value):
    """Floats to 3 places (kept floats), as the needs file has always been written."""
    if isinstance(value, float):
        return round(value, 3)
    if isinstance(value, (list, tuple)):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def needs(doc):
    nodes = {}

    def walk(n):
        nodes[n["name"]] = n
        for c in n.get("children", []):
            walk(c)
    walk(doc["root"])
    animations = [a["name"] for a in doc["timeline"]["animations"]]
    grid_buttons = ["grid/gridbtn0", "grid/gridbtn1"]
    targets = [c["target"] for c in CATEGORIES] + [p for c in CATEGORIES for p in c.get("rim", [])]
    visible = {name: nodes[name].get("visible", True) for name in targets + BUTTONS}
    visible.update({path: nodes[path.split("/")[-1]].get("visible", True) for path in grid_buttons})
    pairs = [[BUTTONS[i], BUTTONS[i + 1]] for i in range(len(BUTTONS) - 1)]
    pairs += [[BUTTONS[i], BUTTONS[j]] for i in range(len(BUTTONS)) for j in range(i + 2, len(BUTTONS))]
    poses = [{"frame": 0, "node": "grid", "position": list(GRID_HIDDEN)}]
    poses += [{"frame": 0, "node": b, "scale": 0, "visible": True} for b in BUTTONS]
    for frame in BTNS_BLINK:
        poses += [{"frame": frame, "node": b, "position": list(at), "scale": 1, "rotation": 0, "visible": True}
                  for b, at in zip(BUTTONS, ITEMS)]
    poses += [{"frame": 0, "node": name, "position": nodes[name]["position"], "anchor": [0.5, 0.5],
               "scale": nodes[name].get("scale", 1)} for name in targets]
    layout = {"file": FILE, "children": BUTTONS + ["grid"], "nodes": targets + grid_buttons,
              "animations": animations, "root": {"atOrigin": True, "unscaled": True, "size": [W, H]},
              "visibleAtStart": visible,
              "outOfReach": {"nodes": grid_buttons, "at": ["start"] + animations},
              "apart": pairs + [grid_buttons], "poses": poses}

    effects = []
    for e in [TABLE["endSparkle"], TABLE["flightTrail"], TABLE["idleTrail"]] + CATEGORIES:
        name = e.get("file") or e["burst"]
        if name not in effects:
            effects.append(name)
    sounds = [TABLE["tapSound"], TABLE["cameraSound"], TABLE["saveSound"]] + [c["sound"] for c in CATEGORIES]
    sounds += [TABLE["startVoice"]] + TABLE["choiceVoices"]
    pictures = []
    for c in CATEGORIES:
        pictures += ["%s%d.png" % (c["folder"], n) for n in range(1, OPTIONS + 1)]
        pictures += ["%sSmall/%d.png" % (c["folder"], n) for n in range(1, OPTIONS + 1)]

    def grid_at(local):
        return layoutdoc.clean([GRID_SHOWN[0] - GRID_ANCHOR[0] * GRID_SIZE[0] + local[0],
                                GRID_SHOWN[1] - GRID_ANCHOR[1] * GRID_SIZE[1] + local[1]], 3)
    first = CATEGORIES[0]["folder"] + "Small/%d.png"
    controls = {"scene": TABLE["scene"], "dialog": True,
                "layouts": [{"layout": FILE, "at": animations[-1], "nodes": BUTTONS}],
                "pictures": [{"name": "home", "image": "home.png", "position": TABLE["home"]},
                             {"name": "capture", "image": "capture.png", "position": TABLE["capture"]},
                             {"name": "soundButton", "image": "soundOn.png", "position": TABLE["sound"]},
                             {"name": "next", "image": "next.png", "position": TABLE["next"]},
                             {"name": "gridbtn0 (grid shown)", "image": "cakeMaking/pageDown.png",
                              "position": grid_at(PAGE_FORWARD_AT)},
                             {"name": "gridbtn1 (grid shown)", "image": "cakeMaking/pageUp.png",
                              "position": grid_at(PAGE_BACK_AT)}] +
                [{"name": "cell %d (grid shown)" % k, "image": first % (k + 1), "position": grid_at(cell)}
                 for k, cell in enumerate(CELLS)]}
    return {"layouts": [layout], "files": SHARED_PICTURES + effects + sounds + pictures, "controls": controls}


if __name__ == "__main__":
    check_table()
    doc = document()
    out = layoutdoc.Outputs("cake_layouts.py", "scenes/cake/cake.json")
    out.layout(os.path.join("scenes", FILE), doc, places=3)
    out.add(NEEDS, json.dumps(rounded(needs(doc)), indent=2) + "\n")
    out.finish(sys.argv[1:])
