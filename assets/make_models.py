"""Writes the model files data/models/<name>.FBX that the level places and
the vehicle is built from. Each file's model is its first top-level mesh,
which stands at the origin: the game converts it with its global transform
and places copies by the level's markers.

  blender -b --factory-startup --python assets/make_models.py

Needs the textures (assets/make_textures.py) first; assets/make_all runs both.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kuvo_blender as kb  # noqa: E402  (found through the path set above)

MODELS = os.path.join(kb.DATA, "models")

# The tire: a lathe about X (the axle), tread radius 0.42 and 0.16 wide,
# shoulders and sidewalls down to a recessed hub. The game gives the vehicle
# the mesh's bounding sphere (radius √(0.08² + 0.42²) ≈ 0.428, the wheel's
# radius) and the convex hull of its points; with density 1 both together
# weigh about 0.48, light enough for the jump to lift it about a unit.
TIRE_PROFILE = [
    (-0.10, 0.0), (-0.10, 0.20), (-0.15, 0.24), (-0.15, 0.36), (-0.08, 0.42),
    (0.08, 0.42), (0.15, 0.36), (0.15, 0.24), (0.10, 0.20), (0.10, 0.0),
]


def tire():
    kb.clear_scene()
    rubber = kb.material("Rubber", (0.85, 0.85, 0.85), texture="tire_tread.tga", specular=0.2,
                         roughness=0.7)
    kb.mesh_object("VCtire", kb.lathe(TIRE_PROFILE, 32, tile_u=4.0), mat=rubber, smooth=True)
    kb.export(os.path.join(MODELS, "tire.FBX"))


def crate():
    """A light wooden crate, 0.8 on a side, centred on its origin."""
    kb.clear_scene()
    wood = kb.material("CrateWood", (1.0, 1.0, 1.0), texture="crate_wood.tga")
    kb.mesh_object("IBcrate", kb.box((0.8, 0.8, 0.8), tile=0.8), mat=wood)
    kb.export(os.path.join(MODELS, "crate.FBX"))


def pillar():
    """A static stone pillar standing on its origin: casts shadows."""
    kb.clear_scene()
    stone = kb.material("PillarStone", (0.95, 0.95, 0.95), texture="pillar_stone.tga")
    kb.mesh_object("SBpillar", kb.box((1.2, 1.2, 4.0), centre=(0, 0, 2.0), tile=1.2), mat=stone)
    kb.export(os.path.join(MODELS, "pillar.FBX"))


def fan():
    """A post with a rotor on top that spins about Z: the rotor is the child
    "MNRZrotor" (M: a sub-mesh; R at the third letter: spinning, about the
    axis of the fourth), whose points stand in the model's frame, so it turns
    about the post's axis."""
    kb.clear_scene()
    metal = kb.material("FanMetal", (0.8, 0.82, 0.85), texture="brushed_metal.tga", specular=0.6,
                        roughness=0.3)
    blade = kb.material("FanBlade", (0.9, 0.35, 0.2), specular=0.4)
    post = kb.mesh_object("SBfan", kb.box((0.3, 0.3, 2.4), centre=(0, 0, 1.2), tile=0.6), mat=metal)

    def rotor(bm, uv):
        kb.box((2.4, 0.3, 0.06), centre=(0, 0, 2.45))(bm, uv)
        kb.box((0.3, 2.4, 0.06), centre=(0, 0, 2.45))(bm, uv)
    kb.mesh_object("MNRZrotor", rotor, mat=blade, parent=post)
    kb.export(os.path.join(MODELS, "fan.FBX"))


def dumbbell():
    """A compound: the bar is the drawn mesh; its children are the collision
    shapes, two spheres (drawn too, their names begin with M) and a box over
    the bar (not drawn)."""
    kb.clear_scene()
    metal = kb.material("BellMetal", (0.55, 0.58, 0.62), texture="brushed_metal.tga", specular=0.7,
                        roughness=0.25)
    bar = kb.mesh_object("IHdumbbell", kb.lathe([(-0.6, 0.0), (-0.6, 0.08), (0.6, 0.08), (0.6, 0.0)], 12),
                         mat=metal)
    for name, x in (("MSbell_l", -0.75), ("MSbell_r", 0.75)):
        kb.mesh_object(name, kb.sphere(0.3), location=(x, 0, 0), mat=metal, parent=bar)
    kb.mesh_object("ZBbar", kb.box((1.2, 0.16, 0.16)), parent=bar)
    kb.export(os.path.join(MODELS, "dumbbell.FBX"))


def beacon():
    """A glass column standing on its origin, placed transparent over the
    targets on the ledge."""
    kb.clear_scene()
    glass = kb.material("BeaconGlass", (0.7, 0.95, 1.0), texture="frosted_glass.tga", specular=0.8,
                        roughness=0.1)
    kb.mesh_object("IBbeacon", kb.box((2.4, 2.4, 2.5), centre=(0, 0, 1.25), tile=2.4), mat=glass)
    kb.export(os.path.join(MODELS, "beacon.FBX"))


for make in (tire, crate, pillar, fan, dumbbell, beacon):
    make()
