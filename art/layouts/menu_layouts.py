#!/usr/bin/env python3
"""Writes the layout documents of the title screen and the exit dialog (format: docs/layout.md).

    python3 art/layouts/menu_layouts.py      # rewrites the files below; commit them with this script

  assets/scenes/mainScene.csb   the storefront: background, the three girls, the buttons, the title
  assets/scenes/title.csb       the "Minimart" title and its wobble        (embedded as "title")
  assets/scenes/playBtn.csb     the big play button and its pulse           (embedded as "playBtn")
  assets/scenes/moreApps.csb    the "more games" button and its pulse       (embedded as "moreApps")
  assets/scenes/exitMenu.csb    the "Do you want to leave?" card with yes / no
  assets/Armatures/black.csb    the dimming sheet behind the exit card

What the game relies on:
  - mainScene: "playBtn", "moreApps", "title" and "rateUs" are direct children of the root (the
    game hit-tests their bounding boxes in the root's space). The three embedded documents size
    their root like the picture and centre it (anchor 0.5, 0.5); their animations move only a child,
    so a button's hit box stays put while its picture pulses, and frame 0 is the rest pose.
  - mainScene's "charactersInAnim" brings the girls in; at frame 0 they are hidden and out of sight,
    and its last frame is where they stay.
  - exitMenu: the game touch-tests "yes" and "no" (children of "text") in the space of "text" and
    does not look at visibility. So the closed pose -- frame 0, and the end of "exitOut" -- parks
    "text" far below the screen (y = -1000), at scale 0 and hidden: nothing there can be touched.
    "exitIn" brings it to the centre at once (frame 1) and pops it from scale 0 to 1; "exitOut"
    shrinks it back to 0 and parks it again on its last frame.
  - The dialog claims no touch, so a tap on "yes" or "no" also reaches the scene below: open, they
    lie over no control of a scene that has the dialog (the title screen's play button, sound
    button and corner buttons; the three girls, home and sound of the character selection, which
    stand over the middle of the screen from y = 110 up; the boards; cake decorating's buttons in
    the bottom corners). So the card sits low in the middle and its two buttons (90 units) stand in
    its bottom band, one either side of the play button and below the girls and the boards;
    tools/check-content checks it.
The bottom-left corner stays free for the sound button the game adds at (50, 70).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutdoc  # noqa: E402
from layoutdoc import key, sprite  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

FPS = 30
W, H = 960, 640


def track(node, prop, *keys):
    return layoutdoc.track(node, prop, keys)


def write(rel, doc):
    layoutdoc.write(rel, doc, places=4)


# ---------------------------------------------------------------------------------------------
# Embedded buttons and the title: the root is the hit box, the child is what moves.

def embedded(root_name, size, child, timeline):
    return {
        "version": 1,
        "root": {"name": root_name, "size": list(size), "anchor": [0.5, 0.5], "children": [child]},
        "timeline": timeline,
    }


PLAY_SIZE = (200, 200)
play_btn = embedded(
    "playBtn", PLAY_SIZE,
    sprite("playIcon", "mainMenu/play.png", (PLAY_SIZE[0] / 2, PLAY_SIZE[1] / 2)),
    {
        "fps": FPS,
        "frames": 41,
        # A heartbeat: a big beat, a small one, a rest; loops.
        "animations": [{"name": "playBtnAnim", "start": 0, "end": 40}],
        "tracks": [
            track("playIcon", "scale",
                  key(0, 1, "cubicOut"), key(7, 1.15, "cubicIn"), key(14, 1, "cubicOut"),
                  key(19, 1.08, "cubicIn"), key(24, 1), key(40, 1)),
        ],
    },
)

MORE_SIZE = (130, 130)
more_apps = embedded(
    "moreApps", MORE_SIZE,
    sprite("moreAppsIcon", "mainMenu/moreApps.png", (MORE_SIZE[0] / 2, MORE_SIZE[1] / 2)),
    {
        "fps": FPS,
        "frames": 41,
        "animations": [{"name": "moreAppsAnim", "start": 0, "end": 40}],
        "tracks": [
            track("moreAppsIcon", "scale",
                  key(0, 1, "cubicInOut"), key(20, 1.1, "cubicInOut"), key(40, 1)),
        ],
    },
)

TITLE_SIZE = (640, 180)
TX, TY = TITLE_SIZE[0] / 2, TITLE_SIZE[1] / 2
title = embedded(
    "title", TITLE_SIZE,
    sprite("titleText", "mainMenu/title.png", (TX, TY)),
    {
        "fps": FPS,
        "frames": 61,
        # A gentle bob with a little rock from side to side, two seconds a round; loops.
        "animations": [{"name": "titleAnim", "start": 0, "end": 60}],
        "tracks": [
            track("titleText", "position",
                  key(0, [TX, TY], "cubicInOut"), key(15, [TX, TY + 10], "cubicInOut"),
                  key(30, [TX, TY], "cubicInOut"), key(45, [TX, TY + 10], "cubicInOut"),
                  key(60, [TX, TY])),
            track("titleText", "rotation",
                  key(0, 0, "cubicInOut"), key(15, -2, "cubicInOut"), key(30, 0, "cubicInOut"),
                  key(45, 2, "cubicInOut"), key(60, 0)),
            track("titleText", "scale",
                  key(0, 1, "cubicInOut"), key(30, 1.04, "cubicInOut"), key(60, 1)),
        ],
    },
)

# ---------------------------------------------------------------------------------------------
# The title screen.

GIRL_SCALE = 0.68  # 220 x 420 pictures shown about 150 x 286
FEET_Y = 40        # on the pavement
GIRL1_X, GIRL2_X, GIRL3_X = 170, 300, 750
PLAY_POS = (480, 150)
TITLE_POS = (480, 550)
RATE_POS = (80, 565)
MORE_POS = (880, 565)


def girl(n, x):
    # Anchored at the feet so that a pop grows from the ground; hidden until charactersInAnim.
    return sprite(f"girl{n}", f"girls/girl{n}.png", (x, FEET_Y),
                  anchor=[0.5, 0], scale=GIRL_SCALE, visible=False)


def landing(name, frame):
    """A little squash when a girl arrives at `frame`, back to rest 8 frames later."""
    s = GIRL_SCALE
    return track(name, "scale",
                 key(frame, s, "cubicOut"), key(frame + 4, [s * 1.06, s * 0.92], "cubicOut"),
                 key(frame + 8, s))


main_scene = {
    "version": 1,
    "root": {
        "name": "mainScene",
        "size": [W, H],
        "children": [
            sprite("bg", "mainMenu/bg.png", (0, 0), anchor=[0, 0]),
            # Off-screen starts (frame 0) of the girls that slide in are set by the timeline.
            dict(girl(2, GIRL2_X), scale=0),
            dict(girl(1, GIRL1_X), position=[-120, FEET_Y]),
            dict(girl(3, GIRL3_X), position=[W + 120, FEET_Y]),
            {"name": "playBtn", "kind": "layout", "file": "playBtn.csb",
             "position": list(PLAY_POS), "size": list(PLAY_SIZE), "anchor": [0.5, 0.5]},
            {"name": "title", "kind": "layout", "file": "title.csb",
             "position": list(TITLE_POS), "size": list(TITLE_SIZE), "anchor": [0.5, 0.5]},
            sprite("rateUs", "mainMenu/rateUs.png", RATE_POS),
            {"name": "moreApps", "kind": "layout", "file": "moreApps.csb",
             "position": list(MORE_POS), "size": list(MORE_SIZE), "anchor": [0.5, 0.5]},
        ],
    },
    "timeline": {
        "fps": FPS,
        "frames": 46,
        # girl1 slides in from the left, girl3 from the right, girl2 pops up between them; 1.5 s.
        "animations": [{"name": "charactersInAnim", "start": 0, "end": 45}],
        "tracks": [
            track("girl1", "visible", key(0, False), key(1, True)),
            track("girl1", "position",
                  key(0, [-120, FEET_Y], "step"), key(1, [-120, FEET_Y], "cubicOut"),
                  key(16, [GIRL1_X, FEET_Y])),
            landing("girl1", 16),
            track("girl3", "visible", key(0, False), key(8, True)),
            track("girl3", "position",
                  key(0, [W + 120, FEET_Y], "step"), key(8, [W + 120, FEET_Y], "cubicOut"),
                  key(24, [GIRL3_X, FEET_Y])),
            landing("girl3", 24),
            track("girl2", "visible", key(0, False), key(18, True)),
            track("girl2", "scale",
                  key(0, 0, "step"), key(18, 0, "backInOut"), key(34, GIRL_SCALE),
                  key(37, [GIRL_SCALE * 1.05, GIRL_SCALE * 0.93], "cubicOut"),
                  key(42, GIRL_SCALE)),
        ],
    },
}

# ---------------------------------------------------------------------------------------------
# The exit dialog.

PANEL_SIZE = (620, 420)
# Open: the card's middle; its buttons at y = 50 in the world, x 331 and 667 (boxes 286..376 and
# 622..712, 5..95 high): one either side of the title screen's play button (380..580), right of the
# home and sound buttons of the selection scenes (up to 283), below the boards' bottom row (from
# 105) and the girls (from 110), left of cake decorating's sound and next buttons (from 752).
OPEN_POS = [500, 215]
YES_X, NO_X, BUTTONS_Y = 331, 667, 50
BUTTON_Y = BUTTONS_Y - (OPEN_POS[1] - PANEL_SIZE[1] / 2)
PARKED_POS = [W / 2, -1000]  # far below the screen: yes / no cannot be touched there
exit_menu = {
    "version": 1,
    "root": {
        "name": "exitMenu",
        "size": [W, H],
        "anchor": [0.5, 0.5],
        "position": [W / 2, H / 2],
        "children": [
            sprite("text", "exit/panel.png", PARKED_POS, scale=0, visible=False, children=[
                sprite("yes", "exit/yes.png", (YES_X - (OPEN_POS[0] - PANEL_SIZE[0] / 2), BUTTON_Y)),
                sprite("no", "exit/no.png", (NO_X - (OPEN_POS[0] - PANEL_SIZE[0] / 2), BUTTON_Y)),
            ]),
        ],
    },
    "timeline": {
        "fps": FPS,
        "frames": 36,
        "animations": [
            {"name": "exitIn", "start": 0, "end": 15},
            {"name": "exitOut", "start": 20, "end": 35},
        ],
        "tracks": [
            track("text", "position",
                  key(0, PARKED_POS, "step"), key(1, OPEN_POS, "step"),
                  key(34, OPEN_POS, "step"), key(35, PARKED_POS)),
            track("text", "scale",
                  key(0, 0, "step"), key(1, 0, "backInOut"), key(15, 1, "step"),
                  key(20, 1, "backInOut"), key(34, 0, "step"), key(35, 0)),
            track("text", "visible",
                  key(0, False), key(1, True), key(35, False)),
        ],
    },
}

black = {
    "version": 1,
    "root": {
        "name": "black",
        "size": [W, H],
        "anchor": [0.5, 0.5],
        "position": [W / 2, H / 2],
        "children": [sprite("blackSheet", "black.png", (0, 0), anchor=[0, 0])],
    },
}

if __name__ == "__main__":
    write("scenes/playBtn.csb", play_btn)
    write("scenes/moreApps.csb", more_apps)
    write("scenes/title.csb", title)
    write("scenes/mainScene.csb", main_scene)
    write("scenes/exitMenu.csb", exit_menu)
    write("Armatures/black.csb", black)
