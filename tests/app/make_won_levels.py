"""Writes the two levels of the end-to-end run of a won game:

  tests/app/data/levels/items_in_place.fbx  every item inside its target zone
  tests/app/data/levels/items_apart.fbx     the same level, every item 4 units
                                            south of its zone

Run from the repository root (Blender 3.4; the files are committed):

  PYTHONHASHSEED=0 blender -b --factory-startup --python-use-system-env \
      --python tests/app/make_won_levels.py

A floor that ends 13 units ahead of the tire's start, so that the top of the
first view, where the race clock and the items line are drawn, shows nothing
but the black clear colour behind the text; six items resting on it, one in
each of six zones whose tags match theirs, and a light.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "assets"))
import kuvo_blender as kb  # noqa: E402  (found through the path set above)

OUT = os.path.join(ROOT, "tests", "app", "data", "levels")
ZONE = (2.4, 2.4, 1.6)
TAGS = ("11", "22", "33", "44", "55", "66")


def level(items_in_place):
    kb.clear_scene()
    kb.empty("MSstart", (0.0, -3.0, 0.45))
    floor = kb.material("Floor", (0.5, 0.5, 0.55))
    kb.mesh_object("WBfloor", kb.box((30.0, 20.0, 1.0), centre=(0.0, 0.0, -0.5)), mat=floor)
    item = kb.material("Item", (0.9, 0.3, 0.1))
    for k, tag in enumerate(TAGS):
        x = -8.75 + 3.5 * k
        kb.mesh_object("TBitemTarget" + tag, kb.box(ZONE), location=(x, 5.0, ZONE[2] / 2))
        y = 5.0 if items_in_place else 1.0
        kb.mesh_object("IBbox" + tag, kb.box((0.6, 0.6, 0.6)), location=(x, y, 0.305), mat=item)
    kb.point_light("Lamp", (0.0, 0.0, 8.0), 1.5)
    kb.export(os.path.join(OUT, "items_in_place.fbx" if items_in_place else "items_apart.fbx"))


level(True)
level(False)
