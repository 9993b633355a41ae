"""Writes the level, data/levels/level1.FBX.

  blender -b --factory-startup --python assets/make_level.py

The hall is a tube along X whose cross-section is one gravity loop: the floor
(z = 0) curves up into the north wall, over into the ceiling, down the south
wall and out onto a raised ledge (z = 4) that faces north over the floor. The
tire drives the whole loop with gravity following it; the ledge, 4 units up,
is out of reach of a jump, so its two targets are reached only by the loop.
Four items and targets stand on the floor, two on the ledge; each target is
a pad in a pen of low rails and a back wall that guides its item in and
holds it there.

Every curve is a run of flat slabs whose driving faces turn by 22.5 degrees
from one to the next: gravity follows a contact normal only within about
45 degrees of the current gravity, and a step this small brings the tire's
hull onto the next face while its wheel still stands on the last one.
Every surface is a slab with thickness, named by the conventions the import
reads (README, "Making a level").

Without the shader the game lights a surface at its vertices only, so the
faces of the hall that can be seen are cut into grids of cells, finer where
a lamp hangs close (lamp_cuts); the faces nobody sees stay as coarse as
their seen neighbours allow, and every slab stays a closed solid for its
shadow volumes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kuvo_blender as kb  # noqa: E402  (found through the path set above)

# ------------------------------------------------------------------ the hall
HALF_WIDTH = 16.0       # inner faces of the side walls at x = ±16
SLAB_WIDTH = 34.0       # loop slabs reach 1 unit into both side walls
THICKNESS = 1.0         # of every loop slab, on the outer side of its face
OVERLAP = 0.05          # each slab runs on past its ends, hidden in its neighbours

FLOOR_NORTH = 10.0      # where the floor meets the first curve
CURVE_STEPS = 3         # slabs per quarter turn: faces turn by 90 / 4 = 22.5 degrees
CURVE_SLAB = 2.0        # length of each curve slab
NORTH_WALL = 6.0        # length of the flat north wall
CEILING = 26.0          # length of the flat ceiling
SOUTH_WALL = 2.0        # length of the flat south wall
LEDGE_NORTH = -10.0     # the ledge's edge over the floor
CELL = 4.0              # longest side of the grid cells the hall's surfaces are cut into
CELL_PER_DISTANCE = 0.3 # and at most this share of the distance to the nearest lamp

TURN = 90.0 / (CURVE_STEPS + 1)
# The horizontal (and vertical) span of one quarter curve.
QUARTER = CURVE_SLAB * sum(math.cos(math.radians(TURN * k)) for k in range(1, CURVE_STEPS + 1))
CEILING_HEIGHT = 2 * QUARTER + NORTH_WALL
LEDGE_HEIGHT = NORTH_WALL - SOUTH_WALL
LEDGE_SOUTH = FLOOR_NORTH - CEILING
SOUTH_OUTER = LEDGE_SOUTH - QUARTER - THICKNESS
NORTH_OUTER = FLOOR_NORTH + QUARTER + THICKNESS


# The lamps: name, position, watts (the game reads the intensity as 100 x
# watts) and colour.
LAMPS = (
    ("LampHall", (0.0, 0.0, 9.0), 1.6, (1.0, 0.95, 0.85)),
    ("LampRun", (0.0, 11.5, 8.5), 1.4, (0.8, 0.9, 1.0)),
    ("LampLedge", (0.0, -13.0, 10.0), 1.2, (1.0, 0.9, 0.8)),
    ("LampCorner", (-10.5, -4.5, 4.0), 0.7, (1.0, 0.8, 0.6)),
)


def lamp_cuts(size, centre=(0, 0, 0), location=(0, 0, 0), turn=0.0):
    """Where to cut a box of the hall (size and centre in its object's frame;
    the object stands at location, turned by `turn` radians about X) so that
    fixed function lights it as the per-pixel shader does. Fixed function
    lights a surface at its vertices and blends the colours in between; a
    lamp's light changes over about its own distance, so a cell may be no
    longer than CELL_PER_DISTANCE times the distance to the nearest lamp,
    and never longer than CELL. Along each axis the cells are as long as the
    nearest lamp allows wherever they are (cells far from the lamps stay
    long)."""
    cos_t, sin_t = math.cos(turn), math.sin(turn)
    lamps = []
    for _, at, _, _ in LAMPS:
        # Into the object's frame: move, then turn back about X.
        x, y, z = (at[k] - location[k] for k in range(3))
        lamps.append((x, cos_t * y + sin_t * z, -sin_t * y + cos_t * z))
    low = [c - s / 2 for s, c in zip(size, centre)]
    high = [c + s / 2 for s, c in zip(size, centre)]

    def longest_cell(axis, t):
        """The longest cell allowed across `axis` at coordinate t: from the
        nearest lamp to the box's cross-section there."""
        nearest = math.inf
        for lamp in lamps:
            gap = (t - lamp[axis]) ** 2
            for other in range(3):
                if other != axis:
                    outside = max(low[other] - lamp[other], 0.0, lamp[other] - high[other])
                    gap += outside ** 2
            nearest = min(nearest, math.sqrt(gap))
        return min(CELL, CELL_PER_DISTANCE * nearest)

    cuts = []
    for axis in range(3):
        # Cells spread so that each spans the same share of length / allowed
        # length: the integral of 1 / longest_cell, taken in small steps.
        steps = max(1, math.ceil((high[axis] - low[axis]) / 0.01))
        width = (high[axis] - low[axis]) / steps
        density = [width / longest_cell(axis, low[axis] + (k + 0.5) * width) for k in range(steps)]
        count = max(1, math.ceil(sum(density) - 1e-9))
        share = sum(density) / count
        points, filled = [low[axis]], 0.0
        for k, d in enumerate(density):
            while len(points) < count and filled + d >= share * len(points):
                points.append(low[axis] + (k + (share * len(points) - filled) / d) * width)
            filled += d
        cuts.append(points + [high[axis]])
    return tuple(cuts)


def hall_box(size, centre=(0, 0, 0), location=(0, 0, 0), turn=0.0, shown=None, **mapping):
    """A box of the hall, its shown faces (all when None) cut for the lamps
    (see lamp_cuts); the faces nobody sees, hidden in the neighbouring
    solids or facing out of the hall, stay as few triangles as the shown
    faces' edges allow."""
    return kb.box(size, centre=centre, cuts=lamp_cuts(size, centre, location, turn), shown=shown, **mapping)


def loop_slab(name, start, angle, length, mat, v_offset):
    """A slab whose driving face runs from start (y, z) for length units in
    the direction angle (degrees in the y-z plane, 0 = +y, 90 = +z). The
    face's normal, pointing into the hall, is the direction turned 90
    degrees further; the slab lies behind it. Returns the face's far end."""
    a = math.radians(angle)
    along = (math.cos(a), math.sin(a))
    inward = (-math.sin(a), math.cos(a))
    mid = (start[0] + along[0] * length / 2, start[1] + along[1] * length / 2)
    centre = (0.0, mid[0] - inward[0] * THICKNESS / 2, mid[1] - inward[1] * THICKNESS / 2)
    kb.mesh_object(name, hall_box((SLAB_WIDTH, length + 2 * OVERLAP, THICKNESS), location=centre, turn=a,
                                  shown=("z+",), v_offset=v_offset),
                   location=centre, rotation=(a, 0, 0), mat=mat)
    return (start[0] + along[0] * length, start[1] + along[1] * length)


def hall():
    floor = kb.material("FloorTiles", (0.95, 0.95, 0.95), texture="floor_tiles.tga")
    chevrons = kb.material("RunChevrons", (1.0, 1.0, 1.0), texture="run_chevrons.tga", specular=0.5)
    panels = kb.material("WallPanels", (0.9, 0.9, 0.95), texture="wall_panels.tga", specular=0.4)
    ceiling = kb.material("CeilingGrid", (0.95, 0.95, 0.95), texture="ceiling_grid.tga")
    stone = kb.material("LedgeStone", (1.0, 1.0, 1.0), texture="ledge_stone.tga")

    # The floor reaches under the ledge; its north end meets the first curve.
    floor_south = SOUTH_OUTER
    kb.mesh_object("WBfloor", hall_box((SLAB_WIDTH, FLOOR_NORTH + OVERLAP - floor_south, THICKNESS),
                                     centre=(0, (FLOOR_NORTH + OVERLAP + floor_south) / 2, -THICKNESS / 2),
                                     shown=("z+",), tile=4.0), mat=floor)

    # The loop, in the order the tire drives it from the floor.
    point = (FLOOR_NORTH, 0.0)
    travelled = 0.0
    pieces = []
    for quarter, (curve, flat, flat_length, flat_mat) in enumerate((
            ("A", "WBwallNorth", NORTH_WALL, panels),
            ("B", "WBceiling", CEILING, ceiling),
            ("C", "WBwallSouth", SOUTH_WALL, panels),
            ("D", None, 0.0, None))):
        for k in range(1, CURVE_STEPS + 1):
            pieces.append(("WBcurve%s%d" % (curve, k), 90.0 * quarter + TURN * k, CURVE_SLAB, chevrons))
        if flat is not None:
            pieces.append((flat, 90.0 * (quarter + 1), flat_length, flat_mat))
    for name, angle, length, mat in pieces:
        point = loop_slab(name, point, angle, length, mat, travelled + length / 2)
        travelled += length

    # The ledge: a block whose top ends the loop, casting its shadow on the floor.
    ledge_depth = LEDGE_NORTH - (LEDGE_SOUTH - OVERLAP)
    kb.mesh_object("SBledge", hall_box((SLAB_WIDTH, ledge_depth, LEDGE_HEIGHT + THICKNESS),
                                     centre=(0, LEDGE_NORTH - ledge_depth / 2, (LEDGE_HEIGHT - THICKNESS) / 2),
                                     shown=("z+", "y+"), tile=2.0), mat=stone)
    # A curb along its edge keeps pushed items on it; the tire can leave
    # through the gap in the middle or back round the loop.
    for name, x0, x1 in (("SBcurb_w", -HALF_WIDTH, -1.5), ("SBcurb_e", 1.5, HALF_WIDTH)):
        kb.mesh_object(name, hall_box((x1 - x0, 0.5, 0.35), centre=((x0 + x1) / 2, LEDGE_NORTH - 0.25,
                                                                 LEDGE_HEIGHT + 0.175), tile=1.0), mat=stone)

    # The side walls close the tube.
    depth = NORTH_OUTER - SOUTH_OUTER
    for name, x, inner in (("WBwallWest", -HALF_WIDTH - 0.5, "x+"), ("WBwallEast", HALF_WIDTH + 0.5, "x-")):
        kb.mesh_object(name, hall_box((1.0, depth, CEILING_HEIGHT + 2 * THICKNESS),
                                    centre=(x, (NORTH_OUTER + SOUTH_OUTER) / 2, CEILING_HEIGHT / 2),
                                    shown=(inner,), tile=3.0), mat=panels)

    # A block in the south-west corner of the floor, lit from the hall's middle.
    block_at = (-14.2, -8.2, 0.8)
    kb.mesh_object("SBblock_sw", hall_box((1.6, 1.6, 1.6), location=block_at, tile=1.6), location=block_at, mat=stone)


# ------------------------------------------------- items, targets and pads
ITEM_COLOURS = {
    "11": (0.9, 0.15, 0.12), "22": (0.2, 0.8, 0.25), "33": (0.2, 0.4, 0.95),
    "44": (0.95, 0.85, 0.15), "55": (0.85, 0.25, 0.85), "66": (0.2, 0.85, 0.9),
}
# tag: (item node, shape builder, item centre, target centre on its ground)
ITEMS = {
    "11": ("IBbox11", lambda: kb.box((0.6, 0.6, 0.6), tile=0.6), (-11.0, 2.5, 0.305), (-11.0, 6.0, 0.0)),
    "22": ("ISball22", lambda: kb.sphere(0.35), (11.0, 2.5, 0.355), (11.0, 6.0, 0.0)),
    "33": ("ICgem33", lambda: kb.prism(0.4, 0.6, 6), (-7.5, -5.0, 0.305), (-11.0, -5.0, 0.0)),
    "44": ("ISball44", lambda: kb.sphere(0.35), (7.5, -5.0, 0.355), (11.0, -5.0, 0.0)),
    "55": ("IBbox55", lambda: kb.box((0.6, 0.6, 0.6), tile=0.6), (-4.5, -13.0, 4.305), (-8.0, -13.0, 4.0)),
    "66": ("ICgem66", lambda: kb.prism(0.4, 0.6, 6), (4.5, -13.0, 4.305), (8.0, -13.0, 4.0)),
}
TARGET_SIZE = (2.4, 2.4, 1.6)

# The pen round each target: two rails from just behind the item to a back
# wall at the zone's far edge. Without it the tire, one narrow wheel, pushes
# a gem or a ball aside and drives past it, and an item pushed on after it
# counts slides or rolls out through the far side of a zone 2.4 deep; the
# rails keep the item in line and the wall keeps it in.
PEN_INSIDE = 1.0        # a gem (0.8 across its corners) turns freely; the tire (0.3 wide) cannot pass it
PEN_WALL = 0.2          # thickness of rails and back wall
PEN_HEIGHT = 0.45       # above a ball's middle (radius 0.35)
PEN_MOUTH = 0.8         # the rails start this far behind the item's centre


def pen_parts(item, target):
    """The pad and the pen of one target in level coordinates, as (name
    suffix, size, centre): the pad under the zone, then the back wall and
    the two rails. The push runs along X or Y from item to target."""
    axis = 0 if abs(target[0] - item[0]) > abs(target[1] - item[1]) else 1
    sign = 1.0 if target[axis] > item[axis] else -1.0
    ground = target[2]

    def part(along_from, along_to, across, width, height, bottom):
        """A box from along_from to along_to on the push axis, centred
        `across` off the push line, `width` wide, from `bottom` up."""
        centre = [0.0, 0.0, bottom + height / 2]
        size = [0.0, 0.0, height]
        centre[axis] = (along_from + along_to) / 2
        size[axis] = abs(along_to - along_from)
        centre[1 - axis] = target[1 - axis] + across
        size[1 - axis] = width
        return tuple(size), tuple(centre)

    far = target[axis] + sign * TARGET_SIZE[axis] / 2
    mouth = item[axis] - sign * PEN_MOUTH
    rail_offset = (PEN_INSIDE + PEN_WALL) / 2
    pad = ((TARGET_SIZE[0], TARGET_SIZE[1], 0.12), (target[0], target[1], ground + 0.002 - 0.06))
    return [
        # 2 mm above the ground, sunk into it: shows where the zone is.
        ("plate",) + pad,
        ("back",) + part(far, far + sign * PEN_WALL, 0.0, PEN_INSIDE + 2 * PEN_WALL, PEN_HEIGHT, ground),
        ("rail1",) + part(mouth, far, -rail_offset, PEN_WALL, PEN_HEIGHT, ground),
        ("rail2",) + part(mouth, far, rail_offset, PEN_WALL, PEN_HEIGHT, ground),
    ]


def pen(name, item, target, mat):
    """The pad and pen as one drawn mesh, a gravity surface whose collision
    is one box per part (shape letter H): the parts are child meshes named Z
    (not drawn) with box letter B. A compound's parts are read in level
    coordinates, so the object stands at the origin with its points there."""
    parts = pen_parts(item, target)
    # The rings centred on the pad whatever its place.
    rings = (0.5 - target[0] / TARGET_SIZE[0], 0.5 - target[1] / TARGET_SIZE[1], 0.0)

    def build(bm, uv):
        for index, (_, size, centre) in enumerate(parts):
            kb.box(size, centre=centre, tile=2.4, shift=rings if index == 0 else 0.0,
                   cuts=lamp_cuts(size, centre))(bm, uv)
    parent = kb.mesh_object("WH" + name, build, mat=mat)
    for suffix, size, centre in parts:
        kb.mesh_object("ZB" + suffix + "_" + name[-1], kb.box(size, centre=centre), parent=parent)


def items_and_targets():
    for index, (tag, (item, shape, centre, target)) in enumerate(ITEMS.items()):
        colour = ITEM_COLOURS[tag]
        marks = kb.material("Item" + tag, colour, texture="item_marks.tga", specular=0.5, roughness=0.3)
        # Gems stand with a flat side across the way they are pushed.
        turn = math.radians(30) if item.startswith("IC") else 0.0
        kb.mesh_object(item, shape(), location=centre, rotation=(0, 0, turn), mat=marks)
        rings = kb.material("Pad" + tag, colour, texture="target_rings.tga")
        pen("pad_" + "abcdef"[index], centre, target, rings)
        # The zone itself: a box over the pad, drawn by nothing.
        kb.mesh_object("TBitemTarget" + tag, kb.box(TARGET_SIZE),
                       location=(target[0], target[1], target[2] + TARGET_SIZE[2] / 2))


# ------------------------------------------------------------ placed models
def placements():
    # Markers: 'M', 'L', then B (transparent) or another letter, S (static)
    # or D (dynamic), the mass letter, the model name and a two-letter tag.
    kb.empty("MLxSBpillar_a", (-14.5, 9.0, 0.0))
    kb.empty("MLxSBpillar_b", (14.5, 9.0, 0.0))
    kb.empty("MLxSBfan_c", (5.0, 8.0, 0.0))
    kb.empty("MLxDAcrate_d", (-5.0, 2.5, 0.405))
    kb.empty("MLxDAcrate_e", (-4.0, 3.7, 0.405), rotation=(0, 0, math.radians(25)))
    kb.empty("MLxDBdumbbell_f", (4.0, 2.0, 0.305))
    # Transparent ghosts (no response, no gravity) over the ledge's targets;
    # the marker's own material gives the copies their alpha.
    ghost = kb.material("BeaconAlpha", (0.7, 0.95, 1.0), alpha=0.35)
    for name, x in (("MLBDabeacon_g", -8.0), ("MLBDabeacon_h", 8.0)):
        kb.mesh_object(name, kb.box((0.5, 0.5, 0.5)), location=(x, -13.0, LEDGE_HEIGHT), mat=ghost)


def lights():
    for name, location, watts, colour in LAMPS:
        kb.point_light(name, location, watts, colour)


kb.clear_scene()
# The vehicle starts here, its heading +Y: facing the loop.
kb.empty("MSstart", (0.0, -3.0, 0.45))
hall()
items_and_targets()
placements()
lights()
kb.export(os.path.join(kb.DATA, "levels", "level1.FBX"))
