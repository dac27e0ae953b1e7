"""Building blocks of the layout generators: keys, tracks, sprites, and writing a document.

Every generator writes its documents the same way: numbers rounded so the files read easily, and
anything that fits in 100 columns on one line. The format itself is docs/layout.md.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


def key(frame, value, interp=None):
    """One keyframe; `interp` says how the value goes on to the next key (linear if absent)."""
    k = {"frame": frame, "value": value}
    if interp:
        k["interp"] = interp
    return k


def track(node, prop, keys):
    """The keys of one property of one node ("" is the node the timeline runs on)."""
    return {"node": node, "property": prop, "keys": list(keys)}


def sprite(name, image, position, **fields):
    node = {"name": name, "kind": "sprite", "image": image, "position": list(position)}
    node.update(fields)
    return node


def clean(value, places):
    """Whole numbers written as integers, others rounded to `places`."""
    if isinstance(value, float):
        value = round(value, places)
        return int(value) if value == int(value) else value
    if isinstance(value, list):
        return [clean(v, places) for v in value]
    if isinstance(value, dict):
        return {k: clean(v, places) for k, v in value.items()}
    return value


def dumps(value, indent=0):
    """JSON with anything that fits in 100 columns on one line."""
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= 100 or not isinstance(value, (list, dict)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + dumps(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def packed(value, indent=0):
    """JSON as a person would write a needs file: what fits in 100 columns on one line, the
    elements of a longer list filled into lines of 100 columns, and a record on a line of its own."""
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= 100 or not isinstance(value, (list, dict)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + packed(v, indent + 2) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    lines = []
    for v in value:
        text = json.dumps(v, separators=(", ", ": "))
        # A record (an object of plain values and pairs) stays whole on its line, however long.
        record = isinstance(v, dict) and not any(
            isinstance(x, dict) or (isinstance(x, list) and any(isinstance(y, (list, dict)) for y in x))
            for x in v.values())
        if len(pad) + len(text) > 100 and isinstance(v, (list, dict)) and not record:
            text = packed(v, indent + 2)
        if lines and "\n" not in lines[-1] and "\n" not in text and \
                len(lines[-1]) + 2 + len(text) < 100:
            lines[-1] += ", " + text
        else:
            lines.append(pad + text)
    return "[\n" + ",\n".join(lines) + "\n" + " " * indent + "]"


def write(rel, doc, places=3):
    """Writes `doc` to assets/`rel` ("scenes/mainScene.csb") and says so."""
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(clean(doc, places)) + "\n")
    print("layout: " + os.path.relpath(path, ROOT))


class Outputs:
    """The files a generator writes, collected and then written, or with --check compared with
    what is there: a table changed without running its generator leaves them stale, and the
    content tests run the check."""

    def __init__(self, tool, sources):
        self.tool, self.sources, self.files = tool, sources, []

    def layout(self, rel, doc, places=3):
        """A layout document, assets/`rel`, as write() writes it."""
        self.add(os.path.join(ASSETS, rel), dumps(clean(doc, places)) + "\n")

    def add(self, path, text):
        self.files.append((path, text))

    def finish(self, argv):
        """Writes the files, or with ["--check"] exits 1 naming those that differ."""
        if argv not in ([], ["--check"]):
            print("usage: %s [--check]" % self.tool, file=sys.stderr)
            sys.exit(2)
        stale = []
        for path, text in self.files:
            rel = os.path.relpath(path, ROOT)
            if argv:
                try:
                    with open(path, encoding="utf-8") as f:
                        same = f.read() == text
                except OSError:
                    same = False
                if not same:
                    stale.append(rel)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            print("wrote " + rel)
        if stale:
            sys.exit("%s: not what %s give (run art/layouts/%s): %s" %
                     (os.path.splitext(self.tool)[0], self.sources, self.tool, ", ".join(stale)))
