#!/usr/bin/env python3
"""Writes what the particle effects the scenes load in code need, for tools/check-content.

    python3 art/layouts/effect_needs.py          # rewrites tools/needs/effects.json; commit it with
                                                 # the table
    python3 art/layouts/effect_needs.py --check  # exit 1 if it is not what it would write (the
                                                 # table changed without it)

The effects (the selection scenes' controls' three and the stage's, with their files and places)
are read from the table the game is built with, common/effects.json (docs/content.md), so that
the list is written once: the scenes' own needs files leave these files out.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import layoutdoc  # noqa: E402

with open(os.path.join(layoutdoc.ROOT, "common", "effects.json"), encoding="utf-8") as f:
    TABLE = json.load(f)
NEEDS = os.path.join(layoutdoc.ROOT, "tools", "needs", "effects.json")


def needs():
    controls = TABLE["selectionControls"]
    spots = [controls[k] for k in ("dressUpEnd", "touchEffect", "dressExp")] + TABLE["stage"]
    files = []
    for s in spots:
        if s["file"] not in files:
            files.append(s["file"])
    return {"files": files}


if __name__ == "__main__":
    out = layoutdoc.Outputs("effect_needs.py", "common/effects.json")
    out.add(NEEDS, layoutdoc.packed(needs()) + "\n")
    out.finish(sys.argv[1:])
