#!/usr/bin/env python3
"""Writes the layouts of the cashier counter (format: docs/layout.md), and what the counter needs
of them for tools/check-content.

    python3 art/layouts/cashier_layouts.py          # rewrites the files below; commit them with it
    python3 art/layouts/cashier_layouts.py --check  # exit 1, naming them, if any is not what it
                                                    # would write (the table changed without it)

  assets/scenes/cashierItemsLevel5.csb   the shop counter, the cashier girl, three customers with
                                         their trays, the price scanner, the bill and the end panel
  assets/scenes/calculatorLayer.csb      the till (embedded as "calculator"): its keys and their
                                         looping highlights
  tools/needs/cashier.json

The customers' items (prices, pause frames, start positions), their step tables (what is typed,
the display symbols, the highlights started), the layout files and the places of the home and
sound buttons and the hint hand are read from the table the game is built with,
scenes/cashier/cashier.json (docs/content.md); what only the pictures need (where a customer
stands, her tray and her bag, the till's keys) is below.

What the game relies on:
  - The root is the screen (the game puts it at (0, 0) unscaled): 960 x 640, origin bottom-left.
  - Each customer group "customer1".."customer3" stands at (0, 0) while the customer is at the
    counter, so everything inside it is placed in screen units: the tray items
    "customerC/trail/btn1".."btn4" sit exactly at the items' start positions, which is also where
    the loose copies "custCBtnKSeperate" (root children, hidden, drawn over everything they can be
    dragged across) lie. A tray item "btnK" is a plain node; its picture is its child "custCItemK",
    which the timeline animates (track names must be unique, and "btn1" is not).
  - The display symbols "custCCalItemN" are children of their customer and lie in the cells of the
    till's display window, left to right in the order they are typed. The scene never hides them;
    the animation that brings the next customer fades the last customer's out (opacity) before she
    walks away, like a till clearing.
  - One timeline (30 fps). For item k of customer c with pause frame P (the table):
        custCBtnKBlink  [P-15, P+5]   looped while it is live: it hops out of the tray and wiggles,
                                      back at rest by P-3, so P shows it at its start position
        custCBtnKMove   [P+8, P+38]   played once on arrival: it sits on the scanner's window,
                                      swells once as it is priced, then jumps into the bag
    Before its move an item is in the tray at every frame; after it, it is in the customer's bag.
  - cashierIn [0, 24] (the girl pops up behind the till), customer1In [26, 54] (walks in from the
    door on the right), customer2In / customer3In (the customer at the counter clears the display
    and leaves through the door, the next one walks in), customer3Out (the last one leaves and the
    end panel drops in from above the screen onto the last receipt, which the game leaves on the
    counter: the card covers the receipt's empty middle, below its basket and above its zigzag).
  - "gameDoneBg" sits above the top of the screen at every frame before customer3Out's drop, so
    its buttons, which the game tests on every touch, cannot be hit before the panel is there.
  - calculatorLayer.csb: the root "calculator" holds "body", "glows" (the glow of each key that
    lights up, under the keys) and the inner "calculator" with the fourteen keys. Its timeline has
    one highlight for each key the step tables raise, named as they start it, in the order of the
    names; it keys only the highlighted key and its glow in each highlight range; frame 0 shows no
    highlight.

The script checks the table against itself (the keys typed spell the prices, each step starts the
animation of the target it raises) and its own output (pause frames, frame ranges, poses at the
pause frames, initial visibility, controls apart, the panel out of reach) and stops with a message
if a change breaks one of those. The output is a pure function of the table and this script.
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
COUNTER_TOP = 294  # far edge of the counter's top: the customers and the girl stand behind it
ITEM = 72  # every item picture is 72 x 72

# ---- the till (calculatorLayer.csb), in its own space: origin at the bottom-left of its body ----
CALC_AT = (140, 4)
CALC_SIZE = (312, 386)
KEY = 64
WIDE = 136
COLS = [48, 120, 192, 264]
ROWS = [256, 184, 112, 40]  # top row first
KEYS = {  # name: (centre x, centre y, width)
    "7": (COLS[0], ROWS[0], KEY), "8": (COLS[1], ROWS[0], KEY), "9": (COLS[2], ROWS[0], KEY),
    "minus": (COLS[3], ROWS[0], KEY),
    "4": (COLS[0], ROWS[1], KEY), "5": (COLS[1], ROWS[1], KEY), "6": (COLS[2], ROWS[1], KEY),
    "plus": (COLS[3], ROWS[1], KEY),
    "1": (COLS[0], ROWS[2], KEY), "2": (COLS[1], ROWS[2], KEY), "3": (COLS[2], ROWS[2], KEY),
    "total": (COLS[3], ROWS[2], KEY),
    "0": ((COLS[0] + COLS[1]) / 2, ROWS[3], WIDE),
    "cashRecieved": ((COLS[2] + COLS[3]) / 2, ROWS[3], WIDE),
}
HIGHLIGHT_LEN = 24  # frames of one pulse
HIGHLIGHT_STEP = 30  # ranges start at 10, 40, 70, ...
DISPLAY = (22, 304, 290, 370)  # the display window in the till's space (x0, y0, x1, y1)
CELL = 28  # width of one display symbol
CELL0 = 44  # centre of the first cell

# ---- the counter (cashierItemsLevel5.csb), screen units ----
OFF = 720  # a customer's x offset out of sight, beyond the door
SCAN = (295, 505)  # middle of the scanner's window: the price spot
SPOT_SIZE = (130, 90)
SCANNER_WINDOW = 31  # the window's middle lies 31 above the scanner picture's middle
BILL_AT = (640, 330)  # right of the till, so the sum on its display stays in sight
BILL_SIZE = (300, 440)
TOTALS_Y = 165
ITEMS_AT = (BILL_AT[0] - 75, TOTALS_Y)
PRICE_AT = (BILL_AT[0] + 70, TOTALS_Y)
# The end panel lands on the last receipt, which stays on the counter: between the basket at the
# receipt's top and its zigzag edge, so that the two read as one picture, the receipt's happy end;
# and right of the till, whose keys stay in sight.
PANEL_AT = (BILL_AT[0], 298)
PANEL_SIZE = (276, 316)
PANEL_OFF = (BILL_AT[0], 1010)
PANEL_BUTTONS = {"gameDoneHome": (78, 80), "replay": (198, 80)}  # in the panel's own space
BUTTON = 110
# What the game puts on the screen itself, at the table's places: home and sound are 64 x 64; the
# hint hand (72 x 86, its fingertip at (21, 3) from its top left) is turned 30 degrees
# anticlockwise.
SHARED_BUTTON = 64
HAND_SIZE = (72, 86)
FINGER = (21, 3)

# What this layout adds to each customer of the table: where she stands, her tray and her bag.
LOOKS = [
    {"body_x": 620, "tray": (536, 190), "bag": (690, 200)},
    {"body_x": 705, "tray": (630, 214), "bag": (795, 212)},
    {"body_x": 665, "tray": (592, 206), "bag": (760, 206)},
]
BLINK = (-15, 5)
MOVE = (8, 38)
CASHIER_IN = (0, 24)
CUSTOMER1_IN = (26, 54)
CHANGE = 40  # length of customer2In / customer3In
OUT_LEN = 46  # customer3Out
BAG_SLOTS = [(-24, 32), (-8, 26), (8, 32), (24, 26)]  # item middles in the bag, from its middle
BAG_TILT = [-12, 6, -5, 12]
IN_BAG = 0.62

TABLE_PATH = os.path.join(layoutdoc.ROOT, "scenes", "cashier", "cashier.json")


def fail(what):
    sys.exit("cashier_layouts: " + what)


def read_table():
    """The table, and per customer what the layout is made from: her items as (price, pause frame,
    start), the keys typed with the display symbol of each (in the order typed), her total and
    her looks."""
    with open(TABLE_PATH, encoding="utf-8") as f:
        table = json.load(f)
    if len(table["customers"]) != len(LOOKS):
        fail("the table has %d customers; the counter has places for %d" %
             (len(table["customers"]), len(LOOKS)))
    customers = []
    for c, (cust, looks) in enumerate(zip(table["customers"], LOOKS), 1):
        items = [(i["price"], i["pauseFrame"], tuple(i["start"])) for i in cust["items"]]
        typed = [(s["key"], s["symbol"]) for s in cust["steps"] if "key" in s and s["key"] != "total"]
        customers.append(dict(looks, steps=cust["steps"], items=items, typed=typed,
                              total=sum(p for p, _, _ in items)))
    return table, customers


TABLE, CUSTOMERS = read_table()
HOME = tuple(TABLE["home"])
SOUND = tuple(TABLE["sound"])
HAND_AT = tuple(TABLE["hand"])


def highlights():
    """The till's highlights, (animation, key) in the order of their names: each key the step
    tables raise, with the animation the step before it starts."""
    found = {}
    for c, cust in enumerate(CUSTOMERS, 1):
        for s, (step, nxt) in enumerate(zip(cust["steps"], cust["steps"][1:]), 1):
            if "key" not in nxt:
                continue
            if nxt["key"] not in KEYS:
                fail("customer %d, step %d: the till has no key %r" % (c, s + 1, nxt["key"]))
            if found.setdefault(step["started"], nxt["key"]) != nxt["key"]:
                fail("%s highlights both %s and %s" % (step["started"], found[step["started"]], nxt["key"]))
    keys = list(found.values())
    if len(set(keys)) != len(keys):
        fail("a key of the till has two highlights")
    return sorted(found.items())


HIGHLIGHTS = highlights()


def ranges():
    """Every animation of the counter's timeline, by name."""
    r = {"cashierIn": CASHIER_IN, "customer1In": CUSTOMER1_IN}
    for c, cust in enumerate(CUSTOMERS, 1):
        for k, (_, pause, _) in enumerate(cust["items"], 1):
            r["cust%dBtn%dBlink" % (c, k)] = (pause + BLINK[0], pause + BLINK[1])
            r["cust%dBtn%dMove" % (c, k)] = (pause + MOVE[0], pause + MOVE[1])
        last_move = cust["items"][-1][1] + MOVE[1]
        if c < 3:
            r["customer%dIn" % (c + 1)] = (last_move + 2, last_move + 2 + CHANGE)
        else:
            r["customer3Out"] = (last_move + 2, last_move + 2 + OUT_LEN)
    return r


RANGES = ranges()
FRAMES = max(b for _, b in RANGES.values()) + 1


# ---- the till ----

def calculator():
    keys = [sprite(name, "cashier/calculator/key_%s.png" % name, (x, y)) for name, (x, y, _) in KEYS.items()]
    # The glows lie in a layer of their own under the keys, each behind its key.
    glows = [sprite(glow(name), "cashier/calculator/glow.png", KEYS[name][:2], visible=False)
             for _, name in HIGHLIGHTS]
    tracks = []
    anims = []
    for i, (anim, name) in enumerate(HIGHLIGHTS):
        a = 10 + i * HIGHLIGHT_STEP
        b = a + HIGHLIGHT_LEN
        half = a + HIGHLIGHT_LEN // 2
        anims.append({"name": anim, "start": a, "end": b})
        tracks.append(track(name, "scale", [key(a, 1, "cubicInOut"), key(half, 1.12, "cubicInOut"), key(b, 1)]))
        tracks.append(track(glow(name), "visible", [key(0, False), key(a, True), key(b + 1, False)]))
        tracks.append(track(glow(name), "opacity", [key(a, 0.55, "cubicInOut"), key(half, 1, "cubicInOut"),
                                                    key(b, 0.55)]))
    return {
        "version": 1,
        "root": {"name": "calculator", "size": list(CALC_SIZE), "children": [
            sprite("body", "cashier/calculator/body.png", (0, 0), anchor=[0, 0], z=0),
            {"name": "glows", "position": [0, 0], "z": 1, "children": glows},
            {"name": "calculator", "position": [0, 0], "z": 2, "children": keys},
        ]},
        "timeline": {"fps": FPS, "frames": 10 + len(HIGHLIGHTS) * HIGHLIGHT_STEP, "animations": anims,
                     "tracks": tracks},
    }


def glow(key_name):
    return "glow" + key_name[0].upper() + key_name[1:]


def display_cells(typed):
    """World middles of the display cells for the symbols typed, left to right."""
    y = CALC_AT[1] + (DISPLAY[1] + DISPLAY[3]) / 2
    return [(CALC_AT[0] + CELL0 + CELL * i, y) for i in range(len(typed))]


# ---- the counter ----

def item_name(c, k):
    return "cust%dItem%d" % (c, k)


def bag_slot(c, k):
    bx, by = CUSTOMERS[c - 1]["bag"]
    dx, dy = BAG_SLOTS[k - 1]
    return (bx + dx, by + dy)


def customer(c):
    cust = CUSTOMERS[c - 1]
    items = []
    # Items further back (higher up) first, so the nearer ones are drawn over them.
    order = sorted(range(1, 5), key=lambda k: -cust["items"][k - 1][2][1])
    for z, k in enumerate(order, 1):
        start = cust["items"][k - 1][2]
        items.append({"name": "btn%d" % k, "position": list(start), "z": z, "children": [
            sprite(item_name(c, k), "cashier/items/c%di%d.png" % (c, k), (0, 0))]})
    items.sort(key=lambda n: n["name"])
    symbols = []
    for (key_name, symbol), at in zip(cust["typed"], display_cells(cust["typed"])):
        symbols.append(sprite(symbol, "cashier/calculator/sym_%s.png" % key_name, at, visible=False, z=3))
    return {"name": "customer%d" % c, "position": [OFF, 0], "z": 4 + c, "children": [
        sprite("cust%dBody" % c, "cashier/people/customer%d.png" % c, (cust["body_x"], COUNTER_TOP),
               anchor=[0.5, 0], z=0),
        {"name": "trail", "position": [0, 0], "z": 1, "children": [
            sprite("cust%dTray" % c, "cashier/tray.png", cust["tray"], scale=0.9, z=0)] + items},
        sprite("cust%dBag" % c, "cashier/bag.png", cust["bag"], z=2),
    ] + symbols}


def receipt(c):
    """Bill child "c": the customer's four things, each with its price."""
    rows = []
    for k, (price, _, _) in enumerate(CUSTOMERS[c - 1]["items"], 1):
        y = BILL_SIZE[1] - 84 - 32 - 64 * (k - 1)
        rows.append(sprite("", "cashier/items/c%di%d.png" % (c, k), (80, y), scale=0.7))
        rows.append(sprite("", "cashier/bill/price%d.png" % price, (215, y)))
    return {"name": str(c), "position": [0, 0], "visible": False, "children": rows}


def counter_children():
    kids = [
        sprite("bg", "cashier/bg.png", (0, 0), anchor=[0, 0], z=0),
        {"name": "cashier", "position": [0, 0], "z": 1, "children": [
            sprite("cashierGirl", "cashier/people/cashier.png", (85, COUNTER_TOP), anchor=[0.5, 0])]},
        sprite("scanner", "cashier/scanner.png", (SCAN[0], SCAN[1] - SCANNER_WINDOW), z=2),
        {"name": "prizeDummy", "position": list(SCAN), "size": list(SPOT_SIZE), "anchor": [0.5, 0.5], "z": 2},
        sprite("counter", "cashier/counter.png", (0, 0), anchor=[0, 0], z=3),
        {"name": "calculator", "kind": "layout", "file": TABLE["tillLayout"], "position": list(CALC_AT),
         "z": 4},
    ]
    kids += [customer(c) for c in (1, 2, 3)]
    for c, cust in enumerate(CUSTOMERS, 1):
        for k, (_, _, start) in enumerate(cust["items"], 1):
            kids.append(sprite("cust%dBtn%dSeperate" % (c, k), "cashier/items/c%di%d.png" % (c, k), start,
                               visible=False, z=8))
    kids.append(sprite("bill", "cashier/bill/paper.png", BILL_AT, visible=False, z=9,
                       children=[receipt(c) for c in (1, 2, 3)]))
    kids.append({"name": "btn1TotalItems", "position": list(ITEMS_AT), "z": 10, "children": [
        sprite("totalItems", "cashier/bill/itemCount.png", (0, 0), visible=False)]})
    kids.append({"name": "btn1TotalPrice", "position": list(PRICE_AT), "z": 10, "children": [
        sprite("cust%dTotalBill" % c, "cashier/bill/totalTag.png", (0, 0), visible=False, children=[
            sprite("", "cashier/bill/total%d.png" % cust["total"], (88, 32))])
        for c, cust in enumerate(CUSTOMERS, 1)]})
    kids.append(sprite("gameDoneBg", "cashier/doneBg.png", PANEL_OFF, visible=False, z=11, children=[
        sprite(name, "cashier/%s.png" % ("doneHome" if name == "gameDoneHome" else "replay"), at)
        for name, at in PANEL_BUTTONS.items()]))
    return kids


def walk(a, b, x0, x1, ease):
    """A customer's walk from x0 to x1 over frames a..b, her body rocking as she goes."""
    pos = [key(a, [x0, 0], ease), key(b, [x1, 0])]
    rock = [key(a, 0, "cubicInOut")]
    f, s = a + 4, 1
    while f < b:
        rock.append(key(f, 3 * s, "cubicInOut"))
        f, s = f + 4, -s
    rock.append(key(b, 0))
    return pos, rock


def counter_tracks():
    r = RANGES
    a, b = CASHIER_IN
    tracks = [track("cashier", "position", [key(a, [0, -330], "cubicOut"), key(a + 16, [0, 12], "cubicInOut"),
                                            key(a + 22, [0, 0])])]
    # Each customer: walks in, later walks out through the door.
    for c in (1, 2, 3):
        inn = r["customer%dIn" % c]
        out = r["customer%dIn" % (c + 1)] if c < 3 else r["customer3Out"]
        in_a, in_b = (inn[0], inn[1] - 4) if c == 1 else (inn[0] + 14, inn[1] - 2)
        out_a, out_b = out[0] + 6, out[0] + 24
        p_in, r_in = walk(in_a, in_b, OFF, 0, "cubicOut")
        p_out, r_out = walk(out_a, out_b, 0, OFF, "cubicIn")
        tracks.append(track("customer%d" % c, "position", [key(in_a - 1, [OFF, 0], "step")] + p_in + p_out))
        tracks.append(track("cust%dBody" % c, "rotation", r_in + r_out))
        # The display clears before she goes.
        for _, symbol in CUSTOMERS[c - 1]["typed"]:
            tracks.append(track(symbol, "opacity", [key(out[0], 1), key(out[0] + 5, 0)]))
        # Her things: a hop while live, then onto the scanner and into her bag.
        for k, (_, pause, start) in enumerate(CUSTOMERS[c - 1]["items"], 1):
            tracks += item_tracks(c, k, pause, start)
    o0, o1 = r["customer3Out"]
    tracks.append(track("gameDoneBg", "position", [
        key(o0 + 20, list(PANEL_OFF), "cubicOut"), key(o0 + 36, [PANEL_AT[0], PANEL_AT[1] - 14], "cubicInOut"),
        key(o1, list(PANEL_AT))]))
    return tracks


def item_tracks(c, k, pause, start):
    name = item_name(c, k)
    m0, m1 = pause + MOVE[0], pause + MOVE[1]
    scan = [SCAN[0] - start[0], SCAN[1] - start[1]]
    slot = bag_slot(c, k)
    slot = [slot[0] - start[0], slot[1] - start[1]]
    apex = [(scan[0] + slot[0]) / 2, max(scan[1], slot[1]) + 40]
    pos = [key(pause - 15, [0, 0], "cubicOut"), key(pause - 9, [0, 18], "cubicIn"), key(pause - 3, [0, 0], "step"),
           key(m0, scan, "step"), key(m0 + 10, scan, "cubicOut"), key(m0 + 18, apex, "cubicIn"),
           key(m0 + 26, slot, "cubicOut"), key(m0 + 28, [slot[0], slot[1] + 5], "cubicIn"), key(m1, slot)]
    scale = [key(pause - 15, 1, "cubicOut"), key(pause - 9, 1.15, "cubicInOut"), key(pause - 3, 1, "step"),
             key(m0, 1, "cubicOut"), key(m0 + 5, 1.25, "cubicIn"), key(m0 + 10, 1, "cubicInOut"),
             key(m0 + 26, IN_BAG)]
    rot = [key(pause - 15, 0, "cubicInOut"), key(pause - 12, -8, "cubicInOut"), key(pause - 7, 8, "cubicInOut"),
           key(pause - 3, 0, "step"), key(m0 + 10, 0, "cubicInOut"), key(m0 + 26, BAG_TILT[k - 1])]
    return [track(name, "position", pos), track(name, "scale", scale), track(name, "rotation", rot)]


def counter():
    anims = [{"name": n, "start": a, "end": b} for n, (a, b) in sorted(RANGES.items(), key=lambda p: p[1])]
    return {
        "version": 1,
        "root": {"name": "cashierItemsRoot", "size": [W, H], "children": counter_children()},
        "timeline": {"fps": FPS, "frames": FRAMES, "animations": anims, "tracks": counter_tracks()},
    }


# ---- checks of the output ----

def left_edge(c):
    """The leftmost point a customer's group shows while she is away (her display symbols are
    hidden or faded then), in the group's own space."""
    cust = CUSTOMERS[c - 1]
    return min(cust["body_x"] - 100, cust["tray"][0] - 0.9 * 95, cust["bag"][0] - 50,
               min(s[0] for _, _, s in cust["items"]) - ITEM / 2)


def box(centre, w, h):
    return (centre[0] - w / 2, centre[1] - h / 2, centre[0] + w / 2, centre[1] + h / 2)


def overlap(p, q):
    return p[0] < q[2] and q[0] < p[2] and p[1] < q[3] and q[1] < p[3]


def near(a, b, eps=1e-6):
    a = a if isinstance(a, list) else [a]
    b = b if isinstance(b, list) else [b]
    return all(abs(x - y) <= eps for x, y in zip(a, b))


def find(node, name):
    if node.get("name") == name:
        return node
    for ch in node.get("children", []):
        hit = find(ch, name)
        if hit is not None:
            return hit
    return None


def verify(doc, calc):
    tracks = doc["timeline"]["tracks"]
    root = doc["root"]

    def at(node, prop, f):
        for tr in tracks:
            if tr["node"] == node and tr["property"] == prop:
                return value_at(tr, f)
        return find(root, node).get(prop, {"scale": 1, "rotation": 0, "opacity": 1, "position": [0, 0]}[prop])

    # Track names must name one node only, or the timeline would move the first one of them.
    names = {}

    def count(n):
        if n.get("name"):
            names[n["name"]] = names.get(n["name"], 0) + 1
        for ch in n.get("children", []):
            count(ch)
    count(root)
    for tr in tracks:
        if names.get(tr["node"], 0) != 1:
            fail("track node %r is not one node of the layout" % tr["node"])

    # Frame ranges: in order, apart, inside the timeline; the entry sequence waits the table's
    # entryStep between its steps and the change of customer its customerComes before the next
    # item's blink.
    order = sorted(RANGES.items(), key=lambda p: p[1])
    for (n1, (a1, b1)), (n2, (a2, b2)) in zip(order, order[1:]):
        if a2 <= b1:
            fail("%s %s and %s %s overlap" % (n1, (a1, b1), n2, (a2, b2)))
    if order[-1][1][1] >= FRAMES:
        fail("the last range lies outside the timeline")
    entry, comes = TABLE["entryStep"] * FPS, TABLE["customerComes"] * FPS
    for name, most in (("cashierIn", entry), ("customer1In", entry), ("customer2In", comes),
                       ("customer3In", comes)):
        a, b = RANGES[name]
        if b - a > most:
            fail("%s is longer than the %g frames it plays in" % (name, most))

    spot = box(SCAN, *SPOT_SIZE)
    panel_off = box(PANEL_OFF, *PANEL_SIZE)
    if panel_off[1] <= H:
        fail("the hidden end panel can be reached")
    for c, cust in enumerate(CUSTOMERS, 1):
        for k, (_, pause, start) in enumerate(cust["items"], 1):
            b0, b1 = RANGES["cust%dBtn%dBlink" % (c, k)]
            if not b0 <= pause <= b1:
                fail("cust%dBtn%dBlink does not hold its pause frame" % (c, k))
            # The pose the game holds while the item is dragged.
            for d in (1, 2, 3):
                x, y = at("customer%d" % d, "position", pause)
                if d == c and not near([x, y], [0, 0]):
                    fail("at frame %d customer%d is not at the counter" % (pause, d))
                if d != c and x + left_edge(d) < W + 10:
                    fail("at frame %d customer%d can be seen" % (pause, d))
            for j, (_, _, start_j) in enumerate(cust["items"], 1):
                n = item_name(c, j)
                world = [a + b for a, b in zip(start_j, at(n, "position", pause))]
                if j >= k:
                    ok = (near(world, list(start_j)) and near(at(n, "scale", pause), 1) and
                          near(at(n, "rotation", pause), 0))
                    if not ok:
                        fail("at frame %d %s is not at rest where it starts" % (pause, n))
                elif not near(world, list(bag_slot(c, j))):
                    fail("at frame %d %s is not in the bag" % (pause, n))
            for _, symbol in cust["typed"]:
                if not near(at(symbol, "opacity", pause), 1):
                    fail("at frame %d the display of customer %d is faded" % (pause, c))
            if not near(at("gameDoneBg", "position", pause), list(PANEL_OFF)):
                fail("at frame %d the end panel is not out of reach" % pause)
            if overlap(box(start, ITEM, ITEM), spot):
                fail("cust%dBtn%d starts on the price spot" % (c, k))
    for name, (a, b) in RANGES.items():
        if name != "customer3Out" and not near(at("gameDoneBg", "position", b), list(PANEL_OFF)):
            fail("the end panel is within reach at the end of %s" % name)
    if not near(at("gameDoneBg", "position", RANGES["customer3Out"][1]), list(PANEL_AT)):
        fail("the end panel is not in place at the end of customer3Out")

    # Initial visibility: loose items, symbols, bill, totals and panel hidden; tray items shown.
    hidden = ["bill", "1", "2", "3", "totalItems", "gameDoneBg"]
    for c, cust in enumerate(CUSTOMERS, 1):
        hidden.append("cust%dTotalBill" % c)
        hidden += ["cust%dBtn%dSeperate" % (c, k) for k in range(1, 5)]
        hidden += [symbol for _, symbol in cust["typed"]]
        for k in range(1, 5):
            if not find(find(find(root, "customer%d" % c), "trail"), "btn%d" % k).get("visible", True):
                fail("customer%d/trail/btn%d starts hidden" % (c, k))
    bill = find(root, "bill")
    for n in hidden:
        node = find(bill, n) if n in ("1", "2", "3") else find(root, n)
        if node.get("visible", True):
            fail("%s starts visible" % n)

    # Controls apart: keys, items, the price spot, the game's home and sound buttons, the end
    # panel's buttons where the panel comes to rest.
    keys = {n: box((CALC_AT[0] + x, CALC_AT[1] + y), w, KEY) for n, (x, y, w) in KEYS.items()}
    others = {"home": box(HOME, SHARED_BUTTON, SHARED_BUTTON), "sound": box(SOUND, SHARED_BUTTON, SHARED_BUTTON),
              "prizeDummy": spot}
    for name, at_panel in PANEL_BUTTONS.items():
        centre = (PANEL_AT[0] - PANEL_SIZE[0] / 2 + at_panel[0], PANEL_AT[1] - PANEL_SIZE[1] / 2 + at_panel[1])
        others[name] = box(centre, BUTTON, BUTTON)
    items = {"cust%dBtn%d" % (c, k): box(start, ITEM, ITEM)
             for c, cust in enumerate(CUSTOMERS, 1) for k, (_, _, start) in enumerate(cust["items"], 1)}
    controls = list(keys.items()) + list(others.items())
    for i, (n1, b1) in enumerate(controls):
        for n2, b2 in controls[i + 1:]:
            if overlap(b1, b2):
                fail("%s and %s overlap" % (n1, n2))
        # The panel comes down only after the last customer has gone with her items.
        if n1 in PANEL_BUTTONS:
            continue
        for n2, b2 in items.items():
            if overlap(b1, b2):
                fail("%s and %s overlap" % (n1, n2))

    # The hint hand's fingertip (at both ends of its shake) points into the price spot.
    a = math.radians(30)
    ox, oy = FINGER[0] - HAND_SIZE[0] / 2, HAND_SIZE[1] / 2 - FINGER[1]
    for dx, dy in ((0, 0), (1, -10)):
        tip = (HAND_AT[0] + dx + ox * math.cos(a) - oy * math.sin(a),
               HAND_AT[1] + dy + ox * math.sin(a) + oy * math.cos(a))
        if not (spot[0] <= tip[0] <= spot[2] and spot[1] <= tip[1] <= spot[3]):
            fail("the hint hand (fingertip %s) does not point at the price spot" % (tip,))

    # The display: every symbol inside the window, one cell after the other.
    for c, cust in enumerate(CUSTOMERS, 1):
        for x, y in display_cells(cust["typed"]):
            lx, ly = x - CALC_AT[0], y - CALC_AT[1]
            if not (DISPLAY[0] <= lx - CELL / 2 and lx + CELL / 2 <= DISPLAY[2] and DISPLAY[1] <= ly <= DISPLAY[3]):
                fail("a display symbol of customer %d lies outside the window" % c)
    verify_steps()
    verify_calculator(calc)


def verify_steps():
    """The step tables against the prices and the blinks: after item k arrives the keys typed up to
    the next item spell its price, after a plus from the second item on; and a step that raises an
    item starts that item's blink (the highlights are named by the steps themselves)."""
    for c, cust in enumerate(CUSTOMERS, 1):
        typed = {}  # item: what is typed after it
        k = 0
        for s, (step, nxt) in enumerate(zip(cust["steps"], cust["steps"][1:]), 1):
            if "item" in step:
                k = step["item"]
                typed[k] = ""
            elif k:
                typed[k] += "+" if step["key"] == "plus" else step["key"]
            if "item" in nxt and step.get("started") != "cust%dBtn%dBlink" % (c, nxt["item"]):
                fail("customer %d, step %d starts %s, not the blink of item %d, which it raises" %
                     (c, s, step.get("started"), nxt["item"]))
        for k, (price, _, _) in enumerate(cust["items"], 1):
            want = ("+" if k > 1 else "") + str(price)
            if typed.get(k) != want:
                fail("customer %d types %r after item %d, not %r" % (c, typed.get(k), k, want))


def verify_calculator(calc):
    tracks = calc["timeline"]["tracks"]
    anims = {a["name"]: (a["start"], a["end"]) for a in calc["timeline"]["animations"]}
    inner = calc["root"]["children"][2]
    if [n["name"] for n in inner["children"]] != list(KEYS):
        fail("the inner calculator does not hold the fourteen keys")
    for anim, name in HIGHLIGHTS:
        a, b = anims[anim]
        for tr in tracks:
            mine = tr["node"] in (name, glow(name))
            rest = {"scale": 1, "visible": False, "opacity": 0.55}[tr["property"]]
            for f in range(0, calc["timeline"]["frames"]):
                v = value_at(tr, f)
                inside = a <= f <= b
                if f == 0 and tr["property"] != "opacity" and not near(v, rest):
                    fail("frame 0 of the till shows the highlight of %s" % tr["node"])
                if inside and not mine and tr["property"] != "opacity" and not near(v, rest):
                    fail("%s keys %s" % (anim, tr["node"]))
        for x, y, w in [KEYS[name]]:
            if not (0 <= x - w / 2 and x + w / 2 <= CALC_SIZE[0] and 0 <= y - KEY / 2 and y + KEY / 2 <= CALC_SIZE[1]):
                fail("key %s lies outside the till" % name)


# ---- what the counter needs of its layouts (tools/needs/cashier.json, read by check-content) ----

# The till's keys, as the needs list them; the inner "calculator" holds them in the order of KEYS.
NEED_KEYS = [str(d) for d in range(10)] + ["plus", "minus", "total", "cashRecieved"]
ROOT_NEED = {"atOrigin": True, "unscaled": True, "size": [W, H]}
# What the scene puts up itself, besides the table's files.
SCENE_PICTURES = ["home.png", "hand-XS.png", "black.png", "soundOn.png", "soundOff.png"]


def images(node):
    """The pictures of a node tree, each once, in the order of the tree."""
    out = [node["image"]] if "image" in node else []
    for child in node.get("children", []):
        out += [i for i in images(child) if i not in out]
    return out


def needs(doc, calc):
    t = TABLE
    custs = list(enumerate(CUSTOMERS, 1))
    loose = ["cust%dBtn%dSeperate" % (c, k) for c, _ in custs for k in range(1, 5)]
    panel = ["gameDoneBg/gameDoneHome", "gameDoneBg/replay"]
    till = ["calculator/calculator/" + k for k in NEED_KEYS]
    nodes = (["calculator/calculator"] + till +
             ["customer%d/trail/btn%d" % (c, k) for c, _ in custs for k in range(1, 5)] +
             ["customer%d/%s" % (c, symbol) for c, cust in custs for _, symbol in cust["typed"]] +
             ["btn1TotalPrice/cust%dTotalBill" % c for c, _ in custs] +
             ["btn1TotalItems/totalItems", "bill/1", "bill/2", "bill/3"] + panel)
    item_anims = [a for c, _ in custs for k in range(1, 5)
                  for a in ("cust%dBtn%dBlink" % (c, k), "cust%dBtn%dMove" % (c, k))]
    visible = {}
    for c, cust in custs:
        for k in range(1, 5):
            visible["cust%dBtn%dSeperate" % (c, k)] = False
            visible["customer%d/trail/btn%d" % (c, k)] = True
        for _, symbol in cust["typed"]:
            visible["customer%d/%s" % (c, symbol)] = False
        visible["btn1TotalPrice/cust%dTotalBill" % c] = False
    for n in ["btn1TotalItems/totalItems", "bill", "bill/1", "bill/2", "bill/3", "gameDoneBg"]:
        visible[n] = False
    poses = []
    for c, cust in custs:
        for k, (_, pause, start) in enumerate(cust["items"], 1):
            tray = "customer%d/trail/btn%d" % (c, k)
            poses += [{"frame": pause, "node": "customer%d" % c, "position": [0, 0]},
                      {"frame": pause, "node": tray, "position": list(start), "visible": True},
                      {"frame": pause, "node": "%s/%s" % (tray, item_name(c, k)), "position": [0, 0],
                       "scale": 1, "rotation": 0},
                      {"frame": pause, "node": "cust%dBtn%dSeperate" % (c, k), "position": list(start)}]
    counter_need = {
        "file": t["layout"],
        "children": ["calculator", "prizeDummy", "bill", "btn1TotalPrice", "btn1TotalItems", "gameDoneBg",
                     "customer1", "customer2", "customer3"] + loose,
        "nodes": nodes,
        "animations": ["cashierIn", "customer1In", "customer2In", "customer3In", "customer3Out"] + item_anims,
        "frames": [pause for _, cust in custs for _, pause, _ in cust["items"]],
        "root": ROOT_NEED,
        "visibleAtStart": visible,
        "apart": [["prizeDummy", n] for n in loose] + [panel],
        "outOfReach": {"nodes": panel,
                       "at": ["start", "cashierIn", "customer1In", "customer2In", "customer3In"] + item_anims},
        "poses": poses,
    }
    keys = ["calculator/" + k for k in NEED_KEYS]
    till_need = {
        "file": t["tillLayout"],
        "children": ["calculator"],
        "nodes": keys,
        "animations": [a for a, _ in HIGHLIGHTS],
        "apart": [[a, b] for i, a in enumerate(keys) for b in keys[i + 1:]],
        "poses": [{"frame": 0, "node": k, "scale": 1} for k in keys],
    }
    sounds = [t["tapSound"], t["startVoice"], t["paymentVoice"], t["paidVoice"], t["fanfare"]]
    arrivals = sorted({i["arrivalSound"] for cust in t["customers"] for i in cust["items"]})
    sounds += ["sounds/accessory-sound/drag-items (%d).mp3" % n for n in arrivals]
    files = SCENE_PICTURES + sounds + [t["touchBurst"], t["endBurst"], t["payBurst"]]
    files += [i for i in images(doc["root"]) + images(calc["root"]) if i not in files]
    controls = {
        "scene": t["scene"],
        "layouts": [{"layout": t["layout"], "nodes": till},
                    {"layout": t["layout"], "at": "customer3Out", "nodes": panel}],
        "pictures": [{"name": "home", "image": "home.png", "position": t["home"]},
                     {"name": "soundButton", "image": "soundOn.png", "position": t["sound"]}],
    }
    return {"layouts": [counter_need, till_need], "files": files, "controls": controls}


if __name__ == "__main__":
    calc = calculator()
    doc = counter()
    verify(doc, calc)
    out = layoutdoc.Outputs("cashier_layouts.py", "scenes/cashier/cashier.json")
    out.layout(os.path.join("scenes", TABLE["tillLayout"]), calc)
    out.layout(os.path.join("scenes", TABLE["layout"]), doc)
    out.add(os.path.join(layoutdoc.ROOT, "tools", "needs", "cashier.json"),
            layoutdoc.packed(layoutdoc.clean(needs(doc, calc), 3)) + "\n")
    out.finish(sys.argv[1:])
