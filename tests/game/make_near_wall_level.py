"""Writes tests/game/data/near_wall.fbx, the small level of the tests of the
camera brought close to the tire. Run from the repository root (Blender 3.4;
the file is committed):

  PYTHONHASHSEED=0 blender -b --factory-startup --python-use-system-env \\
      --python tests/game/make_near_wall_level.py

A closed room, so that every pixel of a view shows a lit surface, never the
black clear colour: a light grey floor whose top is at z = 0, walls round
it (the south wall's face at y = -8, the others at x = -10, x = 10 and
y = 12), a ceiling at z = 6, four lamps half way up, and the start marker 5 units
north of the south wall with the tire facing north, away from it: backing
up takes the tire to the wall, and the camera, which looks at the tire from
behind, is pulled in front of the wall.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "assets"))
import kuvo_blender as kb  # noqa: E402  (found through the path set above)

OUT = os.path.join(ROOT, "tests", "game", "data", "near_wall.fbx")

kb.clear_scene()
kb.empty("MSstart", (0.0, -3.0, 0.45))
floor = kb.material("Floor", (0.8, 0.8, 0.8))
wall = kb.material("Wall", (0.7, 0.6, 0.5))
kb.mesh_object("WBfloor", kb.box((22.0, 22.0, 1.0), centre=(0.0, 2.0, -0.5)), mat=floor)
kb.mesh_object("WBceiling", kb.box((22.0, 22.0, 1.0), centre=(0.0, 2.0, 6.5)), mat=floor)
kb.mesh_object("WBwall_s", kb.box((22.0, 1.0, 6.0), centre=(0.0, -8.5, 3.0)), mat=wall)
kb.mesh_object("WBwall_n", kb.box((22.0, 1.0, 6.0), centre=(0.0, 12.5, 3.0)), mat=wall)
kb.mesh_object("WBwall_w", kb.box((1.0, 20.0, 6.0), centre=(-10.5, 2.0, 3.0)), mat=wall)
kb.mesh_object("WBwall_e", kb.box((1.0, 20.0, 6.0), centre=(10.5, 2.0, 3.0)), mat=wall)
for k, (x, y) in enumerate(((-5.0, -4.0), (5.0, -4.0), (-5.0, 7.0), (5.0, 7.0))):
    kb.point_light("Lamp%d" % k, (x, y, 3.0), 2.0)
kb.export(OUT)
