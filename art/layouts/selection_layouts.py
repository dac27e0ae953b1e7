#!/usr/bin/env python3
"""Writes the character selection layouts (format: docs/layout.md).

    art/layouts/selection_layouts.py      -> assets/scenes/selectionScene.csb
                                             assets/scenes/lightsLayer.csb

selectionScene.csb is the whole stage, 960 x 640, origin bottom-left. The game centres its root,
looks up "lights", "character1", "character2" and "character3" directly under it and hit-tests the
girls' bounding boxes, so the girls stand well apart and clear of the home and sound buttons that
the game puts at (180, 50) and (250, 50).

Its timeline:
  charactersInAnim      frames 0..35    the girls pop up one after another (hidden at frame 0)
  charactersScaleAnim   frames 40..130  looping: each girl breathes in turn

lightsLayer.csb is embedded as "lights": spotlight beams, pools of light on the floor, footlights
and twinkles. Its timeline:
  lightsMovingAnim      frames 0..119   looping: the beams sweep, the bulbs blink, the twinkles spin

The output is a pure function of this script: running it again gives the same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layoutdoc  # noqa: E402
from layoutdoc import key, sprite, track  # noqa: E402,F401

FPS = 30
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT_DIR = os.path.join(ROOT, "assets", "scenes")

# Where the girls stand: anchored at their feet, so they grow out of the floor.
GIRL_X = [225, 480, 735]
GIRL_FEET_Y = 110
# The frame each girl starts to pop up, and how long the pop takes.
POP_START = [1, 9, 17]
POP_FRAMES = 18
IN_END = POP_START[-1] + POP_FRAMES  # 35
# Breathing: each girl takes a turn of BREATH frames, starting at SCALE_START.
SCALE_START = 40
BREATH = 30
SCALE_END = SCALE_START + 3 * BREATH  # 130
BREATH_PEAK = [1.03, 1.05]

LIGHTS_FRAMES = 120  # one sweep there and back: 4 s


def selection_scene():
    children = [
        {"name": "bg", "kind": "sprite", "image": "selection/bg.png", "position": [480, 320], "z": 0},
        {"name": "lights", "kind": "layout", "file": "lightsLayer.csb", "position": [0, 0], "z": 1},
    ]
    for i, x in enumerate(GIRL_X):
        children.append({
            "name": "character%d" % (i + 1),
            "kind": "sprite",
            "image": "girls/girl%d.png" % (i + 1),
            "position": [x, GIRL_FEET_Y],
            "anchor": [0.5, 0],
            "scale": 1,
            "z": 2,
        })
    children.append(
        {"name": "banner", "kind": "sprite", "image": "selection/banner.png", "position": [480, 596], "z": 3})

    tracks = []
    for i in range(3):
        name = "character%d" % (i + 1)
        start = POP_START[i]
        # Hidden and flat until its turn; then it pops from a fifth of its size (backInOut dips a
        # little below the start value, which must stay above zero or she would flip upside down).
        tracks.append(track(name, "visible", [key(0, False), key(start, True)]))
        breath_from = SCALE_START + i * BREATH
        scale_keys = [key(0, [0, 0], "step")] if start > 0 else []
        scale_keys += [
            key(start, [0.2, 0.2], "backInOut"),
            key(start + POP_FRAMES, [1, 1], "step"),
            key(breath_from, [1, 1], "cubicInOut"),
            key(breath_from + BREATH // 2, BREATH_PEAK, "cubicInOut"),
            key(breath_from + BREATH, [1, 1]),
        ]
        tracks.append(track(name, "scale", scale_keys))

    return {
        "version": 1,
        "root": {"name": "selectionRoot", "size": [960, 640], "children": children},
        "timeline": {
            "fps": FPS,
            "frames": SCALE_END + 1,
            "animations": [
                {"name": "charactersInAnim", "start": 0, "end": IN_END},
                {"name": "charactersScaleAnim", "start": SCALE_START, "end": SCALE_END},
            ],
            "tracks": tracks,
        },
    }


def lights_layer():
    n = LIGHTS_FRAMES
    half = n // 2
    children = []
    tracks = []

    # Pools of light under the girls, breathing softly out of step.
    for i, x in enumerate(GIRL_X):
        name = "pool%d" % (i + 1)
        children.append({"name": name, "kind": "sprite", "image": "selection/pool.png",
                         "position": [x, GIRL_FEET_Y + 4], "opacity": 0.9, "z": 0})
        lo, hi = (0.55, 0.95) if i % 2 == 0 else (0.95, 0.55)
        tracks.append(track(name, "opacity", [key(0, hi, "cubicInOut"), key(half // 2, lo, "cubicInOut"),
                                              key(half, hi, "cubicInOut"), key(half + half // 2, lo, "cubicInOut"),
                                              key(n, hi)]))

    # Beams hang from their lamp (anchor at the top centre). Rotation is clockwise, so the left
    # lamp turns by negative angles to point right, the right lamp by positive ones.
    beams = [
        ("beamL", [70, 606], -25, -55, 0.75),  # from girl 1 to girl 2 and back
        ("beamR", [890, 606], 55, 25, 0.75),  # from girl 2 to girl 3 and back
        ("beamM", [480, 700], -12, 12, 0.6),  # from above the banner, swaying over girl 2
    ]
    for name, pos, a, b, opacity in beams:
        children.append({"name": name, "kind": "sprite", "image": "selection/beam.png", "position": pos,
                         "anchor": [0.5, 1], "rotation": a, "opacity": opacity, "z": 1})
        tracks.append(track(name, "rotation", [key(0, a, "cubicInOut"), key(half, b, "cubicInOut"), key(n, a)]))

    for name, pos in (("lampL", [70, 606]), ("lampR", [890, 606])):
        children.append({"name": name, "kind": "sprite", "image": "selection/lamp.png", "position": pos, "z": 2})

    # Footlights along the front edge of the stage, blinking in two alternating sets.
    for i in range(12):
        name = "bulb%d" % (i + 1)
        children.append({"name": name, "kind": "sprite", "image": "selection/bulb.png",
                         "position": [40 + 80 * i, 16], "z": 2})
        keys = []
        for k, frame in enumerate(range(0, n + 1, 10)):
            on = (k + i) % 2 == 0
            keys.append(key(frame, 1.0 if on else 0.35, "step"))
        tracks.append(track(name, "opacity", keys))

    # Twinkles on the back wall: every 60 frames each grows, shines and shrinks again (frames 0..30
    # of its own cycle) and rests small for the other half. Each starts its cycle at another frame,
    # always inside a rest, so frame 0 and the loop's wrap hold the resting value. Turning a quarter
    # over the loop looks the same at both ends.
    sparkles = [([160, 520], 0), ([800, 520], 30), ([357, 420], 20), ([608, 420], 10),
                ([357, 250], 25), ([608, 250], 15)]
    for i, (pos, first) in enumerate(sparkles):
        name = "sparkle%d" % (i + 1)
        children.append({"name": name, "kind": "sprite", "image": "selection/sparkle.png",
                         "position": pos, "scale": 0.3, "opacity": 0.3, "z": 1})
        scale_keys, opacity_keys = [key(0, 0.3, "cubicInOut")], [key(0, 0.3, "cubicInOut")]
        for start in range(first, n, half):
            for f, v in ((0, 0.3), (15, 1.0), (30, 0.3)):
                if start + f > 0:
                    scale_keys.append(key(start + f, v, "cubicInOut"))
                    opacity_keys.append(key(start + f, v, "cubicInOut"))
        if scale_keys[-1]["frame"] < n:
            scale_keys.append(key(n, 0.3))
            opacity_keys.append(key(n, 0.3))
        tracks.append(track(name, "scale", scale_keys))
        tracks.append(track(name, "opacity", opacity_keys))
        tracks.append(track(name, "rotation", [key(0, 0), key(n, 90)]))

    return {
        "version": 1,
        "root": {"name": "lightsRoot", "size": [960, 640], "children": children},
        "timeline": {
            "fps": FPS,
            "frames": n + 1,
            "animations": [{"name": "lightsMovingAnim", "start": 0, "end": n - 1}],
            "tracks": tracks,
        },
    }


def write(name, doc):
    layoutdoc.write(os.path.join("scenes", name), doc, places=4)


if __name__ == "__main__":
    write("selectionScene.csb", selection_scene())
    write("lightsLayer.csb", lights_layer())
