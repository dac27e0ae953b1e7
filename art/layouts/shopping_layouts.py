#!/usr/bin/env python3
"""Writes the layouts of the three shopping activities and the rating pop-up (format: docs/layout.md),
and what the shops need of them for tools/check-content.

    python3 art/layouts/shopping_layouts.py          # rewrites the files below; commit them with it
    python3 art/layouts/shopping_layouts.py --check  # exit 1, naming them, if any is not what it
                                                     # would write (a shop table changed without it)

  assets/scenes/groceryShoppingLevel1.csb     grocery shop, 16 items
  assets/scenes/vegnFruitsShoppingLevel2.csb  fruit and vegetable stall, 16 items, the rating pop-up
  assets/scenes/crockeryShoppingLevel3.csb    crockery shop, 11 items
  assets/scenes/rateUs.csb                    the rating pop-up (embedded as "rateus")
  tools/needs/{grocery,fruitveg,crockery}.json

One generator for the three shops. The items (start positions, pause frames, second pauses, the
flip, the hint hand's and the cart target's places, the covers, the completion loop) are read from
the shop tables the game is built with, scenes/shopping/shops/<shop>.json (docs/content.md); what
only the pictures need (where the girl stands and faces, the shop's layout root) is in SCENES
below. What the game relies on:
  - The root is the screen (the game puts it at (0, 0) unscaled): 960 x 640, origin bottom-left.
  - Direct children of the root: "intersectDummy" (a plain node with a size: the box over the cart's
    basket that takes dropped items) and the items "btn1".."btnN" at their start positions (anchor at
    their centre), plus the shop's own nodes ("btn6Cover", "btn10Cover", "trailPart", "rateus").
  - One timeline (30 fps). For item k with pause frame P (the shop table):
        btnkBlink  [P-15, P+5]   looped while it is the item's turn: a pulse and a wiggle that end
                                 at frame P-3, so P shows it at rest where it starts
        btnkMove   [P+8, P+34]   played once when it is dropped: it jumps above the basket, falls
                                 in shrinking to 0.6 and stays in its place of the heap
    An item's position is keyed only where it moves: from the frame before its move (its start
    position, held before that key, is what going to a pause frame shows) to the end of its move,
    and where it rides in the cart while the girl turns or hops. A blink keys only its own item's
    scale and rotation, and a playing animation sets only the tracks keyed within its range
    (docs/layout.md), so an item taken again while its blink plays stays under the finger.
  - Drawing order: the items are children of the root in the reverse of their turns (see
    children()), so the one dragged is in front of those still waiting.
  - characterIn [0, 40]: the girl comes in with her cart; she is in place at frame 30 (the game cuts
    it there with btn1Blink). At frame 0 she is out of sight.
  - characterFlip: the girl turns round with her cart, right after the move of the item whose row
    has "flipAfter". The game starts btn(k+1)Blink at once after it, which cuts it; so that the
    turn is seen, the move of that item goes on through the flip's frames (it plays for the two
    seconds before). The hint hand and the drop box move only with her turn.
  - the completion loop (crockery's btn12Blink): a happy loop once every item is in the cart: the
    girl jumps, the cart hops.

The girl and her cart are three pictures in two groups with the same pose: "cartInside" (the inside
of the basket, z 0, behind the items) and "character" (the girl and the cart's front, z 3, over the
items in the basket and over the fronts of the fruit baskets, which the game raises to z 2). Her
head stays clear of the items on the lowest shelves. Each group's origin is on the floor under the
cart's handle; facing right
the basket lies 111 units to the right of it, facing left (scale x -1) 111 to the left. The items
are children of the root, so their places in the cart are worked out here from the same pose.

The script checks its own output (pause frames, frame ranges, the cart under the drop box and the
hint hand) and stops with a message if a table change breaks one of those. The output is a pure
function of this script: running it again gives the same bytes.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from preview_layout import value_at  # noqa: E402  (the same reading of keys as the previews)
import layoutdoc  # noqa: E402
from layoutdoc import key, sprite, track  # noqa: E402

FPS = 30
W, H = 960, 640
ITEM_BOX = 90  # every item picture is at most 90 x 90

# ---- the girl and her cart, in the groups' own space (facing right, y up, origin on the floor
# under the handle's grip) ----
CART_SIZE = (220, 170)
CART_AT = (-12, 0)  # cart.png / cartBack.png bottom-left corner; its grip is at (12, 11) from the top
GIRL_AT = (-141, 0)  # girl.png bottom-left corner; her hands are at (141, 101) from the top
BASKET_X = 111  # middle of the basket's opening
RIM_Y = 146  # height of the basket's rim above the floor
BASKET_HALF = 93  # half the width of the opening
HEAD_X = -67  # middle of the girl's head
HEAD_HALF = 46

# The drop box: as wide as the opening less a margin, from the rim down into the basket. Its anchor
# is its middle, so the position the game gives it is the middle of the basket's inside.
DUMMY_SIZE = (160, 90)

# Places in the heap, relative to the middle of the rim (facing right), in the order items arrive:
# a bottom row of five, two rows of four, three on top; each with a little tilt.
HEAP = ([(x, 6) for x in (-64, -32, 0, 32, 64)] + [(x, 22) for x in (-48, -16, 16, 48)] +
        [(x, 38) for x in (-40, -8, 24, 52)] + [(x, 52) for x in (-30, 2, 34)])
TILT = [-6, 4, -3, 7, -5, 5, -7, 3, -4, 6, -5, 4, -8, 6, -3, 5]
HELD_SCALE = 0.6  # size of an item in the cart

# Frames of an item's own animations, relative to its pause frame.
BLINK = (-15, 5)
MOVE = (8, 34)
IN_END = 40  # characterIn
IN_ARRIVE = 30  # in place by then
FLIP_FRAMES = {"grocery": 20, "fruitveg": 30, "crockery": 30}
HAPPY_FRAMES = 30  # crockery btn12Blink: two hops

# The hint hand (72 x 86, drawn by the game at the given position, turned 30 degrees
# anticlockwise); its fingertip is at (21, 3) from the picture's top left.
HAND_SIZE = (72, 86)
FINGER = (21, 3)

SHOPS = os.path.normpath(os.path.join(HERE, "..", "..", "scenes", "shopping", "shops"))
NEEDS = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "needs"))

# What only the pictures need, per shop; the rest comes from the shop's table. Each phase is the
# girl's pose before and after her turn: which way she faces and where the middle of her basket is.
SCENES = {
    "grocery": {
        "root": "groceryShoppingRoot",
        # She comes in from the right facing left, the cart in front of her under the hint hand,
        # with her head between the items of the bottom shelf; after her turn she faces the
        # right-hand shelves and the cart stays where it is.
        "enter_from": "right",
        "rim_y": 250,
        "phases": [{"facing": -1, "basket_x": 475}, {"facing": 1, "basket_x": 475}],
    },
    "fruitveg": {
        "root": "vegnFruitsShoppingRoot",
        # From the left facing right; at her turn the cart swings over to the left, where the
        # game moves the drop box and the hint hand.
        "enter_from": "left",
        "rim_y": 245,
        "phases": [{"facing": 1, "basket_x": 550}, {"facing": -1, "basket_x": 290}],
        "popup": True,
    },
    "crockery": {
        "root": "crockeryShoppingRoot",
        # From the right facing left; at her turn she faces right, the cart stays (the game moves
        # only the hint hand, which still points into the basket).
        "enter_from": "right",
        "rim_y": 235,
        "phases": [{"facing": -1, "basket_x": 362}, {"facing": 1, "basket_x": 362}],
    },
}


def read_shop(name):
    """The shop's table with the layout's own fields of SCENES, in the shape Shop works from."""
    with open(os.path.join(SHOPS, name + ".json"), encoding="utf-8") as f:
        shop = json.load(f)
    table = dict(SCENES[name])
    table["shop"] = shop
    table["file"] = shop["layout"]
    table["items"] = [(tuple(item["start"]), item["pauseFrame"]) for item in shop["items"]]
    table["second_pause"] = {k: item["secondPause"] for k, item in enumerate(shop["items"], 1)
                             if "secondPause" in item}
    flips = [k for k, item in enumerate(shop["items"], 1) if item.get("flipAfter")]
    if len(flips) != 1:
        fail(name, "the table has %d items with flipAfter; the layout has one turn" % len(flips))
    k = flips[0]
    for j, item in enumerate(shop["items"], 1):
        if j != k and ("handAfter" in item or "cartAfter" in item):
            fail(name, "item %d moves the hint hand or the drop box without the girl's turn" % j)
    after = shop["items"][k - 1]
    p1, p2 = (dict(p) for p in table["phases"])
    p1["hand"] = tuple(shop["hand"])
    p2["hand"] = tuple(after.get("handAfter", shop["hand"]))
    if "cartAfter" in after:
        p2["dummy"] = tuple(after["cartAfter"])
    table["phases"] = [p1, p2]
    table["flip_after"] = k
    table["happy"] = shop.get("completionLoop")
    return table


# ---- writing ----

OUTPUTS = layoutdoc.Outputs("shopping_layouts.py", "the shop tables")  # written or checked at the end


def write(name, doc):
    OUTPUTS.layout(os.path.join("scenes", name), doc)


def fail(scene, what):
    sys.exit("shopping_layouts: %s: %s" % (scene, what))


# ---- easing for the poses worked out here ----

def clamp01(t):
    return max(0.0, min(1.0, t))


def smooth(t):
    t = clamp01(t)
    return t * t * (3 - 2 * t)


def cubic_out(t):
    t = clamp01(t)
    return 1 - (1 - t) ** 3


def dense(frames, fn):
    """Linear keys, one a frame, for a value worked out here; runs that lie on a line are thinned."""
    keys = [key(f, fn(f)) for f in frames]
    out = []
    for i, k in enumerate(keys):
        if 0 < i < len(keys) - 1:
            a, b = keys[i - 1]["value"], keys[i + 1]["value"]
            mid = [(x + y) / 2 for x, y in zip(a, b)] if isinstance(a, list) else (a + b) / 2
            v = k["value"]
            same = (all(abs(x - y) < 1e-4 for x, y in zip(v, mid)) if isinstance(v, list)
                    else abs(v - mid) < 1e-4)
            if same:
                continue
        out.append(k)
    return out


# ---- one shop ----

class Shop:
    def __init__(self, name, table):
        self.name = name
        self.t = table
        self.dir = name
        self.items = table["items"]
        self.n = len(self.items)
        self.rim = table["rim_y"]
        self.floor = self.rim - RIM_Y
        p1, p2 = table["phases"]
        self.p1, self.p2 = p1, p2
        self.c1 = p1["basket_x"] - p1["facing"] * BASKET_X  # group x before the turn
        self.c2 = p2["basket_x"] - p2["facing"] * BASKET_X  # and after it
        # Frame ranges.
        self.blink = [(p + BLINK[0], p + BLINK[1]) for _, p in self.items]
        self.move = [(p + MOVE[0], p + MOVE[1]) for _, p in self.items]
        k = table["flip_after"]
        flip_start = self.move[k - 1][1] + 2
        self.flip = (flip_start, flip_start + FLIP_FRAMES[name])
        self.happy = None
        if table["happy"]:
            start = self.move[-1][1] + 3
            self.happy = (start, start + HAPPY_FRAMES)
        ends = [m[1] for m in self.move] + [self.flip[1]] + ([self.happy[1]] if self.happy else [])
        self.frames = max(ends) + 1

    # The pose of the girl and her cart at a frame: group x, floor y (with any hop), facing
    # (scale x) and the girl's own hop inside her group.
    def pose(self, f):
        enter = self.t["enter_from"]
        if f <= IN_END:
            # Walks in from beyond the edge, slowing down to stop in her place by IN_ARRIVE.
            off = (W + CART_SIZE[0] + 20) if enter == "right" else -(CART_SIZE[0] + 20)
            u = f / IN_ARRIVE
            x = off + (self.c1 - off) * cubic_out(u)
            walking = 1 - clamp01(u) ** 2
            bob = 5 * abs(math.sin(math.pi * f / 5)) * walking
            return x, self.floor, self.p1["facing"], bob
        f0, f1 = self.flip
        if f < f0:
            return self.c1, self.floor, self.p1["facing"], 0
        if f <= f1:
            # Crouch, hop up while turning round, land; the basket slides from its old middle to
            # its new one while she turns.
            u = (f - f0) / (f1 - f0)
            turn = smooth((u - 0.15) / 0.55)
            s = self.p1["facing"] + (self.p2["facing"] - self.p1["facing"]) * turn
            hop = 22 * math.sin(math.pi * clamp01((u - 0.1) / 0.7))
            basket = self.p1["basket_x"] + (self.p2["basket_x"] - self.p1["basket_x"]) * smooth((u - 0.1) / 0.8)
            return basket - s * BASKET_X, self.floor + hop, s, 0
        if self.happy and self.happy[0] <= f <= self.happy[1]:
            v = ((f - self.happy[0]) % (HAPPY_FRAMES // 2)) / (HAPPY_FRAMES // 2)
            return self.c2, self.floor + 8 * math.sin(math.pi * v), self.p2["facing"], 14 * math.sin(math.pi * v)
        return self.c2, self.floor, self.p2["facing"], 0

    def slot(self, k, f):
        """Item k's place in the heap at frame f (world position, tilt)."""
        x, y, s, _ = self.pose(f)
        dx, dy = HEAP[k - 1]
        return [x + s * (BASKET_X + dx), y + RIM_Y + dy], TILT[k - 1] * s

    def dynamic_frames(self, after):
        """Frames after `after` at which the pose changes (the turn, the happy hops)."""
        windows = [self.flip] + ([self.happy] if self.happy else [])
        return [f for a, b in windows for f in range(max(a, after + 1), b + 1)]

    # ---- nodes ----

    def children(self):
        d = self.dir
        x, y, s, bob = self.pose(0)
        kids = [
            sprite("bg", d + "/bg.png", (0, 0), anchor=[0, 0], z=0),
            {"name": "cartInside", "position": [x, y], "scale": [s, 1], "z": 0, "children": [
                sprite("cartBack", "shopping/cartBack.png", CART_AT, anchor=[0, 0])]},
            {"name": "intersectDummy", "position": self.dummy_at(1), "size": list(DUMMY_SIZE),
             "anchor": [0.5, 0.5], "z": 0},
        ]
        # The items in the reverse of their turns: of two at the same z the later one is drawn on
        # top, so the item being dragged passes in front of every item still on the shelves, and
        # the items in the cart (taken earlier) show over the shelf items they come near.
        for k in range(self.n, 0, -1):
            kids.append(sprite("btn%d" % k, "%s/item%d.png" % (d, k), self.items[k - 1][0], z=1))
        kids += self.extras()
        kids.append({"name": "character", "position": [x, y], "scale": [s, 1], "z": 3, "children": [
            sprite("girl", "shopping/girl.png", (GIRL_AT[0], GIRL_AT[1] + bob), anchor=[0, 0]),
            sprite("cart", "shopping/cart.png", CART_AT, anchor=[0, 0])]})
        if self.t.get("popup"):
            kids.append({"name": "rateus", "kind": "layout", "file": "rateUs.csb", "position": [0, 0],
                         "anchor": [0, 0], "scale": 1, "visible": False, "z": 5})
        return kids

    def dummy_at(self, phase):
        p = self.p1 if phase == 1 else self.p2
        return list(p.get("dummy", (p["basket_x"], self.rim - DUMMY_SIZE[1] / 2)))

    def extras(self):
        """The shop's own nodes: the crate fronts of the items with a cover (in front of them, at
        the foot of their picture) and the nodes the game gives a drawing order at set-up."""
        out = []
        for k, item in enumerate(self.t["shop"]["items"], 1):
            if "cover" in item:
                x, y = item["start"]
                out.append(sprite(item["cover"], "%s/cover%d.png" % (self.dir, k), (x, y - 30), z=2))
        for name, z in self.t["shop"].get("zAtStart", {}).items():
            if name != "trailPart":
                fail(self.name, "the table names %s, which the layout does not have" % name)
            out.append(sprite("trailPart", "%s/trail.png" % self.dir, (480, 600), z=z))
        return out

    # ---- timeline ----

    def item_tracks(self, k):
        (start, pause) = self.items[k - 1]
        name = "btn%d" % k
        m0, m1 = self.move[k - 1]
        slot, tilt = self.slot(k, m1)
        above = [slot[0], self.floor + RIM_Y + 95]
        bounce = [slot[0], slot[1] + 7]
        later = self.dynamic_frames(m1)
        position = [key(m0 - 1, list(start), "step"), key(m0, above), key(m0 + 3, above, "cubicIn"),
                    key(m0 + 15, slot, "cubicOut"), key(m0 + 20, bounce, "cubicIn"), key(m1, slot)]
        position += dense(later, lambda f: self.slot(k, f)[0])
        # The pulse and wiggle of the blink end at pause - 3: from then on it rests till its move.
        scale = [key(pause - 15, 1, "cubicOut"), key(pause - 9, 1.15, "cubicInOut"), key(pause - 3, 1),
                 key(m0 + 3, 1, "cubicIn"), key(m0 + 15, HELD_SCALE)]
        rotation = [key(pause - 15, 0, "cubicInOut"), key(pause - 12, -8, "cubicInOut"),
                    key(pause - 7, 8, "cubicInOut"), key(pause - 3, 0),
                    key(m0 + 3, 0, "cubicInOut"), key(m0 + 15, tilt)]
        rotation += dense(later, lambda f: self.slot(k, f)[1])
        return [track(name, "position", position), track(name, "scale", scale),
                track(name, "rotation", rotation)]

    def character_tracks(self):
        # Keyed only where she moves (her walk in, the turn, the hops): the blinks leave her be.
        frames = list(range(0, IN_END + 1)) + self.dynamic_frames(IN_END)
        pos = dense(frames, lambda f: list(self.pose(f)[:2]))
        scale = dense(frames, lambda f: [self.pose(f)[2], 1])
        girl = dense(frames, lambda f: [GIRL_AT[0], GIRL_AT[1] + self.pose(f)[3]])
        tracks = []
        for group in ("cartInside", "character"):
            tracks += [track(group, "position", pos), track(group, "scale", scale)]
        tracks.append(track("girl", "position", girl))
        return tracks

    def animations(self):
        anims = [{"name": "characterIn", "start": 0, "end": IN_END}]
        k_flip = self.t["flip_after"]
        for k in range(1, self.n + 1):
            b0, b1 = self.blink[k - 1]
            m0, m1 = self.move[k - 1]
            if k == k_flip:
                m1 = self.flip[1]  # the turn is seen as part of this move (see the notes at the top)
            anims.append({"name": "btn%dBlink" % k, "start": b0, "end": b1})
            anims.append({"name": "btn%dMove" % k, "start": m0, "end": m1})
        anims.append({"name": "characterFlip", "start": self.flip[0], "end": self.flip[1]})
        if self.happy:
            anims.append({"name": self.t["happy"], "start": self.happy[0], "end": self.happy[1]})
        return anims

    def document(self):
        tracks = self.character_tracks()
        for k in range(1, self.n + 1):
            tracks += self.item_tracks(k)
        doc = {
            "version": 1,
            "root": {"name": self.t["root"], "size": [W, H], "children": self.children()},
            "timeline": {"fps": FPS, "frames": self.frames, "animations": self.animations(),
                         "tracks": tracks},
        }
        self.verify(doc)
        return doc

    # ---- checks of the output ----

    def verify(self, doc):
        tracks = doc["timeline"]["tracks"]
        anims = {a["name"]: (a["start"], a["end"]) for a in doc["timeline"]["animations"]}

        def at(node, prop, f, default):
            for tr in tracks:
                if tr["node"] == node and tr["property"] == prop:
                    return value_at(tr, f)
            return default

        def near(a, b, eps=1e-6):
            a = a if isinstance(a, list) else [a]
            b = b if isinstance(b, list) else [b]
            return all(abs(x - y) <= eps for x, y in zip(a, b))

        def box(centre, w, h):
            return (centre[0] - w / 2, centre[1] - h / 2, centre[0] + w / 2, centre[1] + h / 2)

        def overlap(a, b):
            return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

        # Ranges: every item's blink holds its pause frame; each move ends before the next blink.
        order = []
        for k in range(1, self.n + 1):
            order += [anims["btn%dBlink" % k], anims["btn%dMove" % k]]
        for (a0, a1), (b0, b1) in zip(order, order[1:]):
            if b0 <= a1:
                fail(self.name, "frame ranges %s and %s overlap" % ((a0, a1), (b0, b1)))
        for k, (start, pause) in enumerate(self.items, 1):
            b0, b1 = anims["btn%dBlink" % k]
            if not b0 <= pause <= b1:
                fail(self.name, "btn%dBlink does not hold its pause frame" % k)
            m0, m1 = anims["btn%dMove" % k]
            shop = self.t["shop"]
            budget = FPS * (shop["dropSoundAfter"] + self.t["second_pause"].get(k, shop["secondPause"]))
            if m1 - m0 >= budget:
                fail(self.name, "btn%dMove is longer than the %d frames it plays" % (k, budget))
        f0, f1 = anims["characterFlip"]
        k_flip = self.t["flip_after"]
        if not (anims["btn%dMove" % k_flip][0] < f0 and f1 < anims["btn%dBlink" % (k_flip + 1)][0]):
            fail(self.name, "characterFlip is not between its item's move and the next blink")

        # Pause frames: each item where it starts, at rest, and those taken before in the cart.
        for k, (start, pause) in enumerate(self.items, 1):
            for j, (start_j, _) in enumerate(self.items, 1):
                name = "btn%d" % j
                pos = at(name, "position", pause, start_j)
                if j >= k:
                    ok = (near(pos, list(start_j)) and near(at(name, "scale", pause, 1), 1) and
                          near(at(name, "rotation", pause, 0), 0))
                    if not ok:
                        fail(self.name, "at frame %d btn%d is not at rest where it starts" % (pause, j))
                elif not near(pos, self.slot(j, pause)[0]):
                    fail(self.name, "at frame %d btn%d is not in the cart" % (pause, j))

        # The girl is in place when btn1Blink cuts her walk, and out of sight at frame 0.
        x0 = self.pose(0)[0]
        if not (x0 - CART_SIZE[0] - 10 > W or x0 + CART_SIZE[0] + 10 < 0):
            fail(self.name, "the girl can be seen at frame 0")
        if abs(self.pose(IN_ARRIVE)[0] - self.c1) > 1:
            fail(self.name, "the girl is not in place at frame %d" % IN_ARRIVE)

        # The drop box over the basket in each phase, clear of the items still on the shelves, and
        # the hint hand's fingertip over the basket.
        for phase, p, frames in ((1, self.p1, range(IN_ARRIVE, f0)), (2, self.p2, range(f1, self.frames))):
            d = self.dummy_at(phase)
            dbox = box(d, *DUMMY_SIZE)
            for f in frames:
                x, y, s, _ = self.pose(f)
                basket = x + s * BASKET_X
                rim = y + RIM_Y
                if not (basket - BASKET_HALF <= dbox[0] and dbox[2] <= basket + BASKET_HALF and
                        rim - 100 <= dbox[1] and dbox[3] <= rim + 1):
                    fail(self.name, "at frame %d the drop box is not over the basket" % f)
            waiting = range(1, self.n + 1) if phase == 1 else range(k_flip + 1, self.n + 1)
            for k in waiting:
                if overlap(dbox, box(self.items[k - 1][0], ITEM_BOX, ITEM_BOX)):
                    fail(self.name, "the drop box overlaps btn%d where it starts" % k)
            hx, hy = p["hand"]
            a = math.radians(30)
            ox, oy = FINGER[0] - HAND_SIZE[0] / 2, HAND_SIZE[1] / 2 - FINGER[1]
            tip = (hx + ox * math.cos(a) - oy * math.sin(a), hy + ox * math.sin(a) + oy * math.cos(a))
            x, y, s, _ = self.pose(frames[-1])
            if not (abs(tip[0] - (x + s * BASKET_X)) <= BASKET_HALF and 0 <= tip[1] - (y + RIM_Y) <= 70):
                fail(self.name, "the hint hand (fingertip %s) does not point into the basket" % (tip,))


# ---- the rating pop-up ----

RATE_BUTTON_Y = 150 + 68  # the panel (520 x 340, centred) has its button band 68 above its bottom


# The pop-up and each of its pictures are drawn in global z 1, after everything of the scene in
# global z 0: its dim sheet darkens the whole scene behind it (the buttons, the hint hand), and no
# sparkle of the scene's effects (the drop burst goes off as it opens, a touch burst at every tap)
# is drawn over its text.
POPUP_Z = 1


def rate_us():
    return {
        "version": 1,
        "root": {"name": "rateus", "size": [W, H], "globalZ": POPUP_Z, "children": [
            sprite("dim", "black.png", (0, 0), anchor=[0, 0], opacity=0.75, z=0, globalZ=POPUP_Z),
            sprite("panel", "fruitveg/rate/panel.png", (W / 2, H / 2), z=1, globalZ=POPUP_Z),
            sprite("Later", "fruitveg/rate/later.png", (W / 2 - 105, RATE_BUTTON_Y), z=2,
                   globalZ=POPUP_Z),
            sprite("rateUs", "fruitveg/rate/rate.png", (W / 2 + 105, RATE_BUTTON_Y), z=2,
                   globalZ=POPUP_Z),
        ]},
        # Frame 0 is the pose the game holds; the pulse of the rate button is there for later use.
        "timeline": {"fps": FPS, "frames": 41,
                     "animations": [{"name": "rateUsPulse", "start": 0, "end": 40}],
                     "tracks": [track("rateUs", "scale", [key(0, 1, "cubicInOut"), key(20, 1.08, "cubicInOut"),
                                                          key(40, 1)]),
                                track("panel", "scale", [key(0, 1)])]},
    }


# ---- what the shops need of their layouts (tools/needs/<shop>.json, read by check-content) ----

POPUP_BUTTONS = ["Later", "rateUs"]  # the pop-up's buttons, which the game looks up by name


def images(node):
    """The pictures of a node tree, each once, in the order of the tree."""
    out = [node["image"]] if "image" in node else []
    for child in node.get("children", []):
        out += [i for i in images(child) if i not in out]
    return out


def needs(shop, doc):
    t = shop.t["shop"]
    n = shop.n
    items = ["btn%d" % k for k in range(1, n + 1)]
    covers = [item["cover"] for item in t["items"] if "cover" in item]
    popup = bool(shop.t.get("popup"))
    root = {"atOrigin": True, "unscaled": True, "size": [W, H]}
    layout = {"file": t["layout"],
              "children": ["intersectDummy"] + items + covers + sorted(t.get("zAtStart", {})) +
              (["rateus"] if popup else [])}
    if popup:
        layout["nodes"] = ["rateus/" + b for b in POPUP_BUTTONS]
    layout["animations"] = ["characterIn", "characterFlip"]
    for name in items:
        layout["animations"] += [name + "Blink", name + "Move"]
    if t.get("completionLoop"):
        layout["animations"].append(t["completionLoop"])
    layout["frames"] = [item["pauseFrame"] for item in t["items"]]
    if popup:
        layout["visibleAtStart"] = {"rateus": False}
    layout["root"] = root
    layout["apart"] = [["intersectDummy", name] for name in items]
    layout["poses"] = [{"frame": item["pauseFrame"], "node": name, "position": item["start"],
                        "scale": 1, "rotation": 0, "visible": True}
                       for name, item in zip(items, t["items"])]
    files = images(doc["root"])
    layouts = [layout]
    controls = {"scene": t["scene"]}
    if popup:
        layout["poses"].append({"frame": 0, "node": "rateus", "position": [0, 0], "anchor": [0, 0],
                                "scale": 1, "rotation": 0, "visible": False})
        layouts.append({"file": "rateUs.csb", "nodes": POPUP_BUTTONS, "root": root, "frames": [0]})
        files += [i for i in images(rate_us()["root"]) if i not in files]
        controls["layouts"] = [{"layout": t["layout"], "nodes": layout["nodes"]}]
    controls["pictures"] = [{"name": "home", "image": "home.png", "position": t["home"]},
                            {"name": "soundButton", "image": "soundOn.png", "position": t["sound"]},
                            {"name": "next", "image": "next.png", "position": t["next"]}]
    return {"layouts": layouts, "files": files, "controls": controls}


def write_needs(name, doc):
    OUTPUTS.add(os.path.join(NEEDS, name + ".json"), layoutdoc.packed(layoutdoc.clean(doc, 3)) + "\n")


if __name__ == "__main__":
    for name in SCENES:
        shop = Shop(name, read_shop(name))
        doc = shop.document()
        write(shop.t["file"], doc)
        write_needs(name, needs(shop, doc))
    write("rateUs.csb", rate_us())
    OUTPUTS.finish(sys.argv[1:])
