#!/usr/bin/env python3
"""Writes the activity board selection layouts (format: docs/layout.md), and what the scene needs
of them for tools/check-content.

    python3 art/layouts/board_layouts.py          # rewrites the files below; commit them with it
    python3 art/layouts/board_layouts.py --check  # exit 1, naming them, if any is not what it
                                                  # would write (the board table changed without it)

  assets/scenes/selectionSceneSecond.csb
  assets/scenes/numbersBlink.csb
  tools/needs/board_selection.json

The boards (their nodes, places, lines and scenes) and the two layouts' names are read from the
table the game is built with, scenes/menu/boards.json (docs/content.md); what only the pictures
need is below.

selectionSceneSecond.csb is the whole screen, 960 x 640, origin bottom-left; the game centres its
root, so root space is the layer's space. Under the root: "bg", the three girls "character1" ..
"character3" standing on a rug between the lower boards, and "numbers", the embedded
numbersBlink.csb at (0, 0), unscaled. Its timeline:
  charactersMovingAnim  frames 0..90    looping: the girls hop in turn and sway; frame 0 (where the
                                        game parks the timeline) is their resting pose

numbersBlink.csb holds the table's boards "board1" .. "board5" directly under its root, each with its
number badge "number1" .. "number5" as a child. The game hit-tests a board's bounding box in the
space of "numbers" against the touch in the layer's space without converting, so "numbers" must
sit at the origin unscaled, and nothing may ever move, scale or turn "numbers" or a board: the
blink keys only the badges. Its timeline:
  numbersBlinkAnim      frames 0..120   looping: each badge pops and wiggles in turn, 1 to 5; the
                                        game plays it without parking it first, so the nodes' own
                                        fields are its frame 0

The boards keep clear of each other, of the home and sound buttons the game puts at (180, 50) and
(250, 50), and of the exit dialog's "yes" and "no" where they sit while it is open (read from
assets/scenes/exitMenu.csb): the dialog claims no touch, so a tap on "no" reaches this scene too.

The script checks its own output (the list in verify()) and stops with a message if a change breaks
one of those. The output is a pure function of this script and the table: running it again gives
the same bytes.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from preview_layout import find, png_size, value_at  # noqa: E402  (the previews' reading of keys)
import layoutdoc  # noqa: E402
from layoutdoc import key, sprite, track  # noqa: E402

FPS = 30
W, H = 960, 640

with open(os.path.join(layoutdoc.ROOT, "scenes", "menu", "boards.json"), encoding="utf-8") as f:
    TABLE = json.load(f)
NEEDS = os.path.join(layoutdoc.ROOT, "tools", "needs", "board_selection.json")

# Board centres, in the table's order: grocery, fruit and vegetables, cake, crockery, cashier.
# Three along the top, two at the sides below, the girls between those two.
NAMES = [b["node"] for b in TABLE["boards"]]
BOARDS = [tuple(b["at"]) for b in TABLE["boards"]]
BOARD_SIZE = (230, 200)
NUMBER_AT = (38, 162)  # the badge's centre in its board's own space (top-left corner)
NUMBER_SIZE = 56
GAP = 10  # the least room between two things a finger must tell apart

# The buttons the game adds in code (centres), and the dialog that opens over the scene.
HOME_AT, SOUND_AT = (180, 50), (250, 50)
EXIT_LAYOUT = "exitMenu.csb"
EXIT_OPEN = "exitIn"  # its last frame is the open dialog

# The girls (220 x 420 pictures, anchored at their feet), small enough to fit between the lower
# boards.
GIRL_X = [355, 480, 605]
GIRL_FEET_Y = 30
GIRL_SCALE = 0.55
GIRL_SIZE = (220, 420)

MOVING_END = 90  # charactersMovingAnim: 3 s a turn
HOP_FRAMES = 26  # each girl's hop, starting at 30 * (girl - 1)
HOP_HEIGHT = 18
SWAY = 3  # degrees

BLINK_END = 120  # numbersBlinkAnim: 4 s a round
BLINK_TURN = 24  # each badge's turn starts at 24 * (board - 1)
BLINK_PEAK = 1.35


def fail(what):
    sys.exit("board_layouts: " + what)


# ---- selectionSceneSecond.csb ----

def girl_tracks(i):
    name = "character%d" % (i + 1)
    x, y, s = GIRL_X[i], GIRL_FEET_Y, GIRL_SCALE
    t0 = 30 * i
    # Crouch, spring up stretched, land squashed, stand again; at rest before and after her turn.
    squash, stretch = [s * 1.06, s * 0.93], [s * 0.96, s * 1.06]
    pos = [key(t0 + 4, [x, y], "cubicOut"), key(t0 + 12, [x, y + HOP_HEIGHT], "cubicIn"),
           key(t0 + 20, [x, y], "step"), key(MOVING_END, [x, y])]
    scale = [key(t0, [s, s], "cubicOut"), key(t0 + 4, squash, "cubicOut"), key(t0 + 12, stretch, "cubicIn"),
             key(t0 + 20, squash, "cubicOut"), key(t0 + HOP_FRAMES, [s, s], "step"), key(MOVING_END, [s, s])]
    pos.insert(0, key(0, [x, y], "step"))
    if t0 > 0:
        scale.insert(0, key(0, [s, s], "step"))
    # A sway there and back over the whole turn; the middle girl leans the other way.
    a = SWAY if i % 2 == 0 else -SWAY
    q = MOVING_END // 4
    rotation = [key(0, 0, "cubicInOut"), key(q, a, "cubicInOut"), key(2 * q, 0, "cubicInOut"),
                key(3 * q, -a, "cubicInOut"), key(MOVING_END, 0)]
    return [track(name, "position", pos), track(name, "scale", scale), track(name, "rotation", rotation)]


def selection_scene_second():
    children = [sprite("bg", "boards/bg.png", (W / 2, H / 2), z=0)]
    for i, x in enumerate(GIRL_X):
        children.append(sprite("character%d" % (i + 1), "girls/girl%d.png" % (i + 1), (x, GIRL_FEET_Y),
                               anchor=[0.5, 0], scale=GIRL_SCALE, rotation=0, z=1))
    children.append({"name": "numbers", "kind": "layout", "file": TABLE["numbersLayout"], "position": [0, 0],
                     "anchor": [0, 0], "scale": 1, "rotation": 0, "z": 2})
    tracks = []
    for i in range(3):
        tracks += girl_tracks(i)
    return {
        "version": 1,
        "root": {"name": "selectionSecondRoot", "size": [W, H], "anchor": [0.5, 0.5],
                 "position": [W / 2, H / 2], "children": children},
        "timeline": {"fps": FPS, "frames": MOVING_END + 1,
                     "animations": [{"name": "charactersMovingAnim", "start": 0, "end": MOVING_END}],
                     "tracks": tracks},
    }


# ---- numbersBlink.csb ----

def badge_tracks(k):
    name = "number%d" % k
    t0 = BLINK_TURN * (k - 1)
    pops = [(0, 1, 0), (5, BLINK_PEAK, -12), (10, 1.2, 10), (15, 1.28, -6), (20, 1, 0)]
    scale, rotation = [], []
    if t0 > 0:
        scale.append(key(0, 1, "step"))
        rotation.append(key(0, 0, "step"))
    for f, s, r in pops:
        scale.append(key(t0 + f, s, "cubicInOut"))
        rotation.append(key(t0 + f, r, "cubicInOut"))
    scale[-1]["interp"] = rotation[-1]["interp"] = "step"
    scale.append(key(BLINK_END, 1))
    rotation.append(key(BLINK_END, 0))
    return [track(name, "scale", scale), track(name, "rotation", rotation)]


def numbers_blink():
    boards = []
    for k, (name, centre) in enumerate(zip(NAMES, BOARDS), 1):
        boards.append(sprite(name, "boards/board%d.png" % k, centre, scale=1, rotation=0, z=0,
                             children=[sprite("number%d" % k, "boards/number%d.png" % k, NUMBER_AT,
                                              scale=1, rotation=0, z=1)]))
    tracks = []
    for k in range(1, len(BOARDS) + 1):
        tracks += badge_tracks(k)
    return {
        "version": 1,
        "root": {"name": "numbers", "size": [W, H], "children": boards},
        "timeline": {"fps": FPS, "frames": BLINK_END + 1,
                     "animations": [{"name": "numbersBlinkAnim", "start": 0, "end": BLINK_END}],
                     "tracks": tracks},
    }


# ---- checks of the output ----

def rect(centre, size, scale=1.0):
    w, h = size[0] * scale, size[1] * scale
    return (centre[0] - w / 2, centre[1] - h / 2, centre[0] + w / 2, centre[1] + h / 2)


def apart(a, b, gap=0):
    return a[2] + gap <= b[0] or b[2] + gap <= a[0] or a[3] + gap <= b[1] or b[3] + gap <= a[1]


def turned_box(pos, anchor, size, scale, degrees):
    """The axis-aligned box of a node turned clockwise about its anchor."""
    sx, sy = scale if isinstance(scale, list) else (scale, scale)
    w, h = size[0] * sx, size[1] * sy
    x0, y0 = -anchor[0] * w, -anchor[1] * h
    a = math.radians(-degrees)
    xs, ys = [], []
    for cx, cy in ((x0, y0), (x0 + w, y0), (x0, y0 + h), (x0 + w, y0 + h)):
        xs.append(pos[0] + cx * math.cos(a) - cy * math.sin(a))
        ys.append(pos[1] + cx * math.sin(a) + cy * math.cos(a))
    return (min(xs), min(ys), max(xs), max(ys))


def nodes_by_name(node, out):
    out[node.get("name", "")] = node
    for c in node.get("children", []):
        nodes_by_name(c, out)
    return out


def exit_buttons_open():
    """World boxes of the exit dialog's "yes" and "no" while it is open."""
    doc = json.load(open(find(EXIT_LAYOUT)))
    nodes = nodes_by_name(doc["root"], {})
    anim = next(a for a in doc["timeline"]["animations"] if a["name"] == EXIT_OPEN)
    pose = {}
    for tr in doc["timeline"]["tracks"]:
        pose[(tr["node"], tr["property"])] = value_at(tr, anim["end"])
    root = doc["root"]
    rw, rh = root["size"]
    ra = root.get("anchor", [0, 0])
    origin = (root["position"][0] - ra[0] * rw, root["position"][1] - ra[1] * rh)
    text = nodes["text"]
    tw, th = png_size(find(text["image"]))
    tpos = pose.get(("text", "position"), text["position"])
    tscale = pose.get(("text", "scale"), text.get("scale", 1))
    if pose.get(("text", "visible"), text.get("visible", True)) is not True or tscale != 1:
        fail("%s at the end of %s is not the open dialog this script expects" % (EXIT_LAYOUT, EXIT_OPEN))
    corner = (origin[0] + tpos[0] - tw / 2, origin[1] + tpos[1] - th / 2)
    boxes = {}
    for name in ("yes", "no"):
        n = nodes[name]
        size = png_size(find(n["image"]))
        boxes[name] = rect((corner[0] + n["position"][0], corner[1] + n["position"][1]), size)
    return boxes


def same(prop, a, b):
    """Whether two values of a property are equal (a scale may be a number or a pair)."""
    if prop == "scale":
        a = a if isinstance(a, list) else [a, a]
        b = b if isinstance(b, list) else [b, b]
    a = a if isinstance(a, list) else [a]
    b = b if isinstance(b, list) else [b]
    return len(a) == len(b) and all(abs(x - y) < 1e-6 for x, y in zip(a, b))


def verify(scene, numbers):
    for name, doc, moving in ((TABLE["layout"], scene, {"character1", "character2", "character3"}),
                              (TABLE["numbersLayout"], numbers, {"number%d" % k for k in range(1, len(BOARDS) + 1)})):
        tl = doc["timeline"]
        nodes = nodes_by_name(doc["root"], {})
        for a in tl["animations"]:
            if not 0 <= a["start"] <= a["end"] < tl["frames"]:
                fail("%s: %s lies outside the timeline" % (name, a["name"]))
        for tr in tl["tracks"]:
            # An animation moves only what it is about; "numbers" and the boards never move.
            if tr["node"] not in moving:
                fail("%s: the timeline keys %s of \"%s\"" % (name, tr["property"], tr["node"]))
            prop = tr["property"]
            own = nodes[tr["node"]].get(prop)
            for a in tl["animations"]:
                if not same(prop, value_at(tr, a["start"]), value_at(tr, a["end"])):
                    fail("%s: %s of %s jumps where %s loops" % (name, prop, tr["node"], a["name"]))
            if own is None or not same(prop, value_at(tr, 0), own):
                fail("%s: %s of %s at frame 0 is not its own field" % (name, prop, tr["node"]))

    root = scene["root"]
    entry = nodes_by_name(root, {})["numbers"]
    if (root["size"] != [W, H] or entry["position"] != [0, 0] or entry["anchor"] != [0, 0] or
            entry["scale"] != 1 or entry["rotation"] != 0):
        fail("\"numbers\" does not map its space onto the layer's")

    boards = {}
    for k, (name, centre) in enumerate(zip(NAMES, BOARDS), 1):
        size = png_size(find("boards/board%d.png" % k))
        if list(size) != list(BOARD_SIZE):
            fail("board%d.png is %s, not %s" % (k, size, BOARD_SIZE))
        boards[name] = rect(centre, size)
    others = {"home": rect(HOME_AT, png_size(find("home.png"))),
              "soundButton": rect(SOUND_AT, png_size(find("soundOn.png")))}
    others.update(exit_buttons_open())
    for name, b in boards.items():
        if b[0] < 0 or b[1] < 0 or b[2] > W or b[3] > H:
            fail("%s is not wholly on the screen" % name)
        for other, o in list(boards.items()) + list(others.items()):
            if other != name and not apart(b, o, GAP):
                fail("%s is not clear of %s" % (name, other))

    # The badge at its largest stays on its board.
    big = rect(NUMBER_AT, (NUMBER_SIZE, NUMBER_SIZE), BLINK_PEAK)
    if big[0] < 0 or big[1] < 0 or big[2] > BOARD_SIZE[0] or big[3] > BOARD_SIZE[1]:
        fail("a badge at its peak sticks out of its board")

    # The girls never cover a board, at any frame of their dance.
    tracks = scene["timeline"]["tracks"]
    for i in range(3):
        name = "character%d" % (i + 1)
        mine = {tr["property"]: tr for tr in tracks if tr["node"] == name}
        for f in range(MOVING_END + 1):
            box = turned_box(value_at(mine["position"], f), [0.5, 0], GIRL_SIZE, value_at(mine["scale"], f),
                             value_at(mine["rotation"], f))
            for b, r in boards.items():
                if not apart(box, r):
                    fail("at frame %d %s covers %s" % (f, name, b))


# ---- what the scene needs of its layouts (tools/needs/board_selection.json, read by check-content) ----

# The particle files the scene loads in code are the effects table's, listed in
# tools/needs/effects.json (art/layouts/effect_needs.py).

POSE = {"scale": 1, "rotation": 0, "visible": True}


def needs(scene):
    paths = ["numbers/" + n for n in NAMES]
    at_rest = {"position": [0, 0], "anchor": [0, 0]}
    at_rest.update(POSE)
    # "numbers" and the boards hold still through the girls' dance and each badge's pop.
    first = {"file": TABLE["layout"], "children": ["numbers"], "nodes": paths,
             "animations": [a["name"] for a in scene["timeline"]["animations"]],
             "root": {"unscaled": True, "size": [W, H]},
             "poses": [dict({"frame": f, "node": "numbers"}, **at_rest) for f in (0, MOVING_END // 2, MOVING_END)]}
    poses = []
    for k, (name, centre) in enumerate(zip(NAMES, BOARDS), 1):
        for f in (0, BLINK_TURN * (k - 1) + 5):
            poses.append(dict({"frame": f, "node": name, "position": list(centre)}, **POSE))
    second = {"file": TABLE["numbersLayout"], "children": NAMES, "animations": ["numbersBlinkAnim"],
              "root": {"atOrigin": True, "unscaled": True, "size": [W, H]},
              "apart": [[a, b] for i, a in enumerate(NAMES) for b in NAMES[i + 1:]], "poses": poses}
    pictures = ["home.png", "soundOn.png", "soundOff.png", "boards/bg.png"]
    pictures += ["girls/girl%d.png" % (i + 1) for i in range(len(GIRL_X))]
    pictures += ["boards/board%d.png" % k for k in range(1, len(BOARDS) + 1)]
    pictures += ["boards/number%d.png" % k for k in range(1, len(BOARDS) + 1)]
    sounds = [TABLE["greeting"], "sounds/selection.mp3"] + [b["voice"] for b in TABLE["boards"]]
    controls = {"scene": TABLE["scene"], "dialog": True,
                "layouts": [{"layout": TABLE["layout"], "position": [W / 2, H / 2], "anchor": [0.5, 0.5],
                             "nodes": paths}],
                "pictures": [{"name": "home", "image": "home.png", "position": list(HOME_AT)},
                             {"name": "soundButton", "image": "soundOn.png", "position": list(SOUND_AT)}]}
    return {"layouts": [first, second], "files": pictures + sounds, "controls": controls}


if __name__ == "__main__":
    scene, numbers = selection_scene_second(), numbers_blink()
    verify(layoutdoc.clean(scene, 4), layoutdoc.clean(numbers, 4))
    out = layoutdoc.Outputs("board_layouts.py", "scenes/menu/boards.json")
    out.layout(os.path.join("scenes", TABLE["numbersLayout"]), numbers, places=4)
    out.layout(os.path.join("scenes", TABLE["layout"]), scene, places=4)
    out.add(NEEDS, layoutdoc.packed(layoutdoc.clean(needs(scene), 3)) + "\n")
    out.finish(sys.argv[1:])
