# Writes tests/game/data/vehicle.fbx, the ASCII FBX scene of the vehicle tests.
# Run from the repository root: python3 tests/game/make_vehicle_fixture.py
#
# XCtire   the tire: a sixteen-sided cylinder about X, radius 0.6, 0.5 wide,
#          so the import gives it its bounding sphere (radius 0.65) and a
#          convex hull
# XNtire   the same mesh with no collision shape after the sphere
# XBfloor  a floor slab, its top face at z = 0
# WBramp   a gravity surface: a slab 10 wide and 20 long rising from its
#          hinge at the origin along +Y, its top face at z = 0 before the test
#          turns it about X
# IBitem   an item: a cube 0.8 on a side
import math
import os

OUT = os.path.join(os.getcwd(), "tests", "game", "data", "vehicle.fbx")

BOX_POLYGONS = [0, 3, 2, -2, 4, 5, 6, -8, 0, 1, 5, -5, 2, 3, 7, -7, 0, 4, 7, -4, 1, 2, 6, -6]


def box(lo, hi):
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    points = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
              (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    return points, BOX_POLYGONS


def cylinder(radius, half_width, sides):
    # Ring i at angle 2πi/sides: index i on the left cap (x = −w), sides + i on the right.
    points = []
    for x in (-half_width, half_width):
        for i in range(sides):
            a = 2 * math.pi * i / sides
            points.append((x, radius * math.cos(a), radius * math.sin(a)))
    polygons = []

    def polygon(corners):
        polygons.extend(corners[:-1] + [-corners[-1] - 1])

    for i in range(sides):
        j = (i + 1) % sides
        polygon([i, j, sides + j, sides + i])           # facing out from the axle
    polygon([sides + i for i in range(sides)])           # right cap, facing +X
    polygon([i for i in reversed(range(sides))])         # left cap, facing −X
    return points, polygons


def number(v):
    return ("%.7f" % v).rstrip("0").rstrip(".") if v != int(v) else str(int(v))


MESHES = [
    ("XCtire", cylinder(0.6, 0.25, 16)),
    ("XNtire", cylinder(0.6, 0.25, 16)),
    ("XBfloor", box((-30, -30, -1), (30, 30, 0))),
    ("WBramp", box((-5, 0, -1), (5, 20, 0))),
    ("IBitem", box((-0.4, -0.4, -0.4), (0.4, 0.4, 0.4))),
]

with open(OUT, "w") as f:
    f.write("; FBX 7.4.0 project file\n")
    f.write("; The vehicle tests' scene, written by tests/game/make_vehicle_fixture.py.\n")
    f.write("FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n")
    f.write("GlobalSettings:  {\n\tVersion: 1000\n}\n")
    f.write("Objects:  {\n")
    connections = []
    for n, (name, (points, polygons)) in enumerate(MESHES):
        model, geometry = 100 + 2 * n, 101 + 2 * n
        coords = ",".join(number(c) for p in points for c in p)
        f.write('\tModel: %d, "Model::%s", "Mesh" {\n\t}\n' % (model, name))
        f.write('\tGeometry: %d, "Geometry::%s", "Mesh" {\n' % (geometry, name))
        f.write("\t\tVertices: *%d {\n\t\t\ta: %s\n\t\t}\n" % (3 * len(points), coords))
        f.write("\t\tPolygonVertexIndex: *%d {\n\t\t\ta: %s\n\t\t}\n"
                % (len(polygons), ",".join(str(i) for i in polygons)))
        f.write("\t}\n")
        connections += ['\tC: "OO",%d,0\n' % model, '\tC: "OO",%d,%d\n' % (geometry, model)]
    f.write("}\n")
    f.write("Connections:  {\n")
    f.writelines(connections)
    f.write("}\n")
