"""What the level and model scripts share: building meshes with texture
coordinates, materials the game reads well, and the one FBX export every
file goes through. Runs inside Blender 3.4 (imported by make_level.py and
make_models.py)."""

import datetime
import math
import os

import bmesh
import bpy
from io_scene_fbx import export_fbx_bin

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
TEXTURES = os.path.join(DATA, "textures")

# The game reads only the last part of a texture's file name and looks for it
# under textures/. Blender would write an absolute path into the directory the
# file is exported to; a fixed directory instead keeps the exported files the
# same whichever checkout made them.
TEXTURE_NAME_ROOT = "/kuvo/data/textures/"


# ------------------------------------------------------------------ export

def _fixed_export_time():
    """Blender stamps every FBX file with the time of export; a fixed stamp
    keeps remade files identical when nothing in them changed."""
    original = export_fbx_bin.fbx_header_elements

    def header(root, scene_data, time=None):
        return original(root, scene_data, datetime.datetime(2024, 1, 1))
    export_fbx_bin.fbx_header_elements = header


def _material_ambient():
    """Blender writes every material's AmbientColor as the world colour and
    AmbientFactor 0, which would leave the game's ambient pass black. Each
    material here carries its ambient colour in the custom property
    "ambient"; the exporter writes that colour with factor 1 instead."""
    write_material = export_fbx_bin.fbx_data_material_elements
    set_property = export_fbx_bin.elem_props_template_set
    current = []

    def material_elements(root, ma, scene_data):
        current.append(ma)
        try:
            write_material(root, ma, scene_data)
        finally:
            current.pop()

    def property_set(template, elem, ptype_name, name, value, *args, **kwargs):
        if current and "ambient" in current[-1]:
            if name == b"AmbientColor":
                value = tuple(current[-1]["ambient"])
            elif name == b"AmbientFactor":
                value = 1.0
        return set_property(template, elem, ptype_name, name, value, *args, **kwargs)

    export_fbx_bin.fbx_data_material_elements = material_elements
    export_fbx_bin.elem_props_template_set = property_set


def _texture_file_names():
    """Every texture's "FileName" becomes TEXTURE_NAME_ROOT and the image's
    file name; its "RelativeFilename" the file name alone."""
    def names(img, scene_data):
        name = os.path.basename(img.filepath)
        return TEXTURE_NAME_ROOT + name, name
    export_fbx_bin._gen_vid_path = names


_fixed_export_time()
_material_ambient()
_texture_file_names()


def export(path):
    """FBX 7.4 binary in Blender units with Z up, object scale kept in the
    nodes, no animation; texture file names as described above."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.fbx(filepath=path, axis_forward="Y", axis_up="Z",
                             apply_scale_options="FBX_SCALE_ALL", apply_unit_scale=False,
                             bake_anim=False, path_mode="STRIP")
    print("kuvo: wrote", os.path.relpath(path, ROOT))


def clear_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for block in (bpy.data.meshes, bpy.data.materials, bpy.data.lights, bpy.data.images,
                  bpy.data.cameras):
        for item in list(block):
            block.remove(item)


# --------------------------------------------------------------- materials

def material(name, colour, texture=None, alpha=1.0, ambient=0.6, specular=0.3, roughness=0.5):
    """A Phong material as the game reads it. colour is the diffuse colour
    (multiplied with the texture when there is one); the ambient colour is
    that colour times `ambient`; an alpha below 1 makes the mesh transparent.
    A texture is a file of data/textures/, which must exist."""
    existing = bpy.data.materials.get(name)
    if existing is not None:
        return existing
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (colour[0], colour[1], colour[2], 1.0)
    bsdf.inputs["Alpha"].default_value = alpha
    bsdf.inputs["Specular"].default_value = specular
    bsdf.inputs["Roughness"].default_value = roughness
    mat["ambient"] = [c * ambient for c in colour[:3]]
    if alpha < 1.0:
        mat.blend_method = "BLEND"
    if texture:
        source = os.path.join(TEXTURES, texture)
        if not os.path.isfile(source):
            raise FileNotFoundError("texture %s is missing: run assets/make_textures.py first" % source)
        image = bpy.data.images.load(source, check_existing=True)
        node = mat.node_tree.nodes.new("ShaderNodeTexImage")
        node.image = image
        mat.node_tree.links.new(node.outputs["Color"], bsdf.inputs["Base Color"])
    return mat


# ------------------------------------------------------------------ meshes

def mesh_object(name, build, location=(0, 0, 0), rotation=(0, 0, 0), mat=None, parent=None,
                smooth=False):
    """An object whose mesh `build(bm, uv_layer)` fills. Scale stays 1: sizes
    live in the vertices, so the game's collision shapes match the drawing."""
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    uv = bm.loops.layers.uv.new("UVMap")
    build(bm, uv)
    bm.normal_update()
    bm.to_mesh(mesh)
    bm.free()
    for poly in mesh.polygons:
        poly.use_smooth = smooth
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    if parent is not None:
        obj.parent = parent
    obj.location = location
    obj.rotation_euler = rotation
    if mat is not None:
        mesh.materials.append(mat)
    return obj


def empty(name, location, rotation=(0, 0, 0)):
    obj = bpy.data.objects.new(name, None)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    obj.rotation_euler = rotation
    return obj


def point_light(name, location, energy, colour=(1, 1, 1)):
    """A point light; the game reads its intensity as 100 x energy."""
    data = bpy.data.lights.new(name, "POINT")
    data.energy = energy
    data.color = colour
    obj = bpy.data.objects.new(name, data)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    return obj


def box(size, centre=(0, 0, 0), tile=2.0, v_offset=0.0, shift=0.0, cuts=None, shown=None):
    """A closed box of the given full size around centre, outward faces, each
    face mapped flat with one texture repeat per `tile` units; v_offset
    shifts the mapping along Y in units (runs of boxes continue their
    pattern), shift moves every face's mapping by that part of a repeat (one
    number, or one for each of the coordinates x, y and z).

    cuts, when given, splits the faces into grids: one sorted list per axis
    of the coordinates where the box is cut across that axis, its two faces
    included; shown names the faces that get the grid, all of them when
    None (see `grid_box`)."""
    if cuts is not None:
        return grid_box(size, centre, tile, v_offset, shift, cuts, FACES if shown is None else shown)
    sx, sy, sz = (s / 2 for s in size)
    cx, cy, cz = centre
    shift_x, shift_y, shift_z = shift if isinstance(shift, tuple) else (shift, shift, shift)

    def build(bm, uv):
        verts = [bm.verts.new((cx + x * sx, cy + y * sy, cz + z * sz))
                 for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
        # Corner index: x * 4 + y * 2 + z with each of x, y, z in {0, 1}; the
        # winding is settled afterwards so that every face points outwards.
        faces = [
            ((0, 4, 6, 2), "xy"),  # bottom (z-)
            ((1, 3, 7, 5), "xy"),  # top (z+)
            ((0, 1, 5, 4), "xz"),  # y-
            ((2, 6, 7, 3), "xz"),  # y+
            ((0, 2, 3, 1), "yz"),  # x-
            ((4, 5, 7, 6), "yz"),  # x+
        ]
        for corners, plane in faces:
            face = bm.faces.new([verts[i] for i in corners])
            for loop in face.loops:
                _box_uv(loop, uv, loop.vert.co, plane, tile, v_offset, (shift_x, shift_y, shift_z))
        bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return build


def _box_uv(loop, uv, p, plane, tile, v_offset, shift):
    """Flat mapping of a box face: the face's plane picks the two coordinates."""
    if plane == "xy":
        u, v, su, sv = p.x, p.y + v_offset, shift[0], shift[1]
    elif plane == "xz":
        u, v, su, sv = p.x, p.z, shift[0], shift[2]
    else:
        u, v, su, sv = p.y + v_offset, p.z, shift[1], shift[2]
    loop[uv].uv = (u / tile + su, v / tile + sv)


FACES = ("z-", "z+", "y-", "y+", "x-", "x+")


def grid_box(size, centre, tile, v_offset, shift, cuts, shown=FACES):
    """A box like `box` whose shown faces are grids of quads, cut across
    each axis at the given coordinates; shown names them ("x-" for the face
    towards -x, and so on). The other faces, which nobody sees, are each a
    fan about their middle over the points their shown neighbours put on
    their edges (a plain quad when there are none). Neighbouring faces share
    the vertices along their common edge, so the mesh stays closed: every
    edge belongs to two faces and no vertex lies on another face's edge.
    Fixed function lights a surface at its vertices only; a grid fine enough
    for the lamps that reach it lights it as the per-pixel shader does."""
    shift = shift if isinstance(shift, tuple) else (shift, shift, shift)
    for axis in range(3):
        low, high = centre[axis] - size[axis] / 2, centre[axis] + size[axis] / 2
        points = cuts[axis]
        if (abs(points[0] - low) > 1e-9 or abs(points[-1] - high) > 1e-9
                or any(b <= a for a, b in zip(points, points[1:]))):
            raise ValueError("cuts along axis %d must rise from %g to %g" % (axis, low, high))
    if not set(shown) <= set(FACES):
        raise ValueError("shown faces must be among %s" % (FACES,))

    def build(bm, uv):
        counts = [len(c) - 1 for c in cuts]
        verts = {}

        def vert(index):
            key = tuple(index)
            if key not in verts:
                verts[key] = bm.verts.new((cuts[0][key[0]], cuts[1][key[1]], cuts[2][key[2]]))
            return verts[key]

        def is_shown(axis, end):
            return "xyz"[axis] + "-+"[end] in shown

        def add_face(corners, plane):
            face = bm.faces.new(corners)
            for loop in face.loops:
                _box_uv(loop, uv, loop.vert.co, plane, tile, v_offset, shift)

        # Each face: the axis it faces along, which end, and its two grid
        # axes in the order that winds its quads outwards.
        for normal, end, (a, b), plane in ((2, 0, (1, 0), "xy"), (2, 1, (0, 1), "xy"),
                                           (1, 0, (0, 2), "xz"), (1, 1, (2, 0), "xz"),
                                           (0, 0, (2, 1), "yz"), (0, 1, (1, 2), "yz")):

            def at(s, t):
                index = [0, 0, 0]
                index[normal], index[a], index[b] = end * counts[normal], s, t
                return index

            if is_shown(normal, end):
                for s in range(counts[a]):
                    for t in range(counts[b]):
                        add_face([vert(at(s + ds, t + dt)) for ds, dt in ((0, 0), (1, 0), (1, 1), (0, 1))],
                                 plane)
                continue
            # Round the face's edges in the quads' winding; an edge carries
            # the grid's points when the face beyond it is shown.
            ring = []
            for (s0, t0), (s1, t1), beyond in (((0, 0), (1, 0), (b, 0)), ((1, 0), (1, 1), (a, 1)),
                                               ((1, 1), (0, 1), (b, 1)), ((0, 1), (0, 0), (a, 0))):
                first, last = at(s0 * counts[a], t0 * counts[b]), at(s1 * counts[a], t1 * counts[b])
                along = a if s0 != s1 else b
                steps = counts[along] if is_shown(*beyond) else 1
                for k in range(steps):
                    index = list(first)
                    index[along] = first[along] + (last[along] - first[along]) * k // steps
                    ring.append(vert(index))
            if len(ring) == 4:
                add_face(ring, plane)
                continue
            middle = [0.0, 0.0, 0.0]
            middle[normal] = cuts[normal][end * counts[normal]]
            for axis in (a, b):
                middle[axis] = (cuts[axis][0] + cuts[axis][-1]) / 2
            hub = bm.verts.new(middle)
            for k in range(len(ring)):
                add_face([hub, ring[k], ring[(k + 1) % len(ring)]], plane)
        bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return build


def lathe(profile, segments, tile_u=1.0, tile_v=1.0):
    """A closed solid of revolution about the X axis. profile lists
    (x, radius) from one end to the other; a radius of 0 at either end closes
    that end with a fan. u runs round the axis, v along the profile."""
    def build(bm, uv):
        rings = []
        for x, radius in profile:
            if radius == 0:
                rings.append([bm.verts.new((x, 0, 0))])
            else:
                rings.append([bm.verts.new((x, radius * math.cos(2 * math.pi * i / segments),
                                            radius * math.sin(2 * math.pi * i / segments)))
                              for i in range(segments)])
        count = len(profile)
        for k in range(count - 1):
            a, b = rings[k], rings[k + 1]
            v0, v1 = k / (count - 1) * tile_v, (k + 1) / (count - 1) * tile_v
            for i in range(segments):
                j = (i + 1) % segments
                u0, u1 = i / segments * tile_u, (i + 1) / segments * tile_u
                # The winding is settled below: every face points outwards.
                if len(a) == 1:
                    verts, uvs = [a[0], b[j], b[i]], [(u0, v0), (u1, v1), (u0, v1)]
                elif len(b) == 1:
                    verts, uvs = [a[i], a[j], b[0]], [(u0, v0), (u1, v0), (u0, v1)]
                else:
                    verts, uvs = [a[i], a[j], b[j], b[i]], [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]
                face = bm.faces.new(verts)
                for loop, coord in zip(face.loops, uvs):
                    loop[uv].uv = coord
        bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return build


def sphere(radius, rings=12, segments=24):
    """A sphere about the origin, built as a lathe about X (Blender's own
    sphere operator orders its faces differently from run to run)."""
    profile = [(-radius * math.cos(math.pi * k / rings), radius * math.sin(math.pi * k / rings))
               for k in range(rings + 1)]
    profile[0] = (-radius, 0.0)
    profile[-1] = (radius, 0.0)
    return lathe(profile, segments)


def prism(radius, height, sides, centre=(0, 0, 0), tile=1.0):
    """A closed upright prism with `sides` sides (a convex solid)."""
    cx, cy, cz = centre

    def build(bm, uv):
        bottom = [bm.verts.new((cx + radius * math.cos(2 * math.pi * i / sides),
                                cy + radius * math.sin(2 * math.pi * i / sides), cz - height / 2))
                  for i in range(sides)]
        top = [bm.verts.new((v.co.x, v.co.y, cz + height / 2)) for v in bottom]
        caps = [bm.faces.new(list(reversed(bottom))), bm.faces.new(top)]
        for face in caps:
            for loop in face.loops:
                p = loop.vert.co
                loop[uv].uv = ((p.x - cx) / tile + 0.5, (p.y - cy) / tile + 0.5)
        for i in range(sides):
            j = (i + 1) % sides
            face = bm.faces.new([bottom[i], bottom[j], top[j], top[i]])
            for loop, (u, v) in zip(face.loops, ((i, 0), (i + 1, 0), (i + 1, 1), (i, 1))):
                loop[uv].uv = (u / sides * 2, v)
        bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return build
