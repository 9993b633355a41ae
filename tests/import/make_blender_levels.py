# Makes the Blender-exported level and model of the level import's tests.
# Run from the repository root (Blender is needed only to regenerate them):
#   blender -b --factory-startup --python tests/import/make_blender_levels.py
# Writes tests/import/data/levels/blender_level.fbx and
# tests/import/data/models/blender_crate.fbx.
import os
import bmesh
import bpy

DATA = os.path.join(os.getcwd(), "tests", "import", "data")


def clear_scene():
    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.object.delete()
    for block in (bpy.data.meshes, bpy.data.materials, bpy.data.lights, bpy.data.images):
        for item in list(block):
            block.remove(item)


def textured(name, texture):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    image = bpy.data.images.new(texture, 4, 4)
    image.filepath_raw = "//" + texture  # written out as an absolute path
    image.source = "FILE"
    node = mat.node_tree.nodes.new("ShaderNodeTexImage")
    node.image = image
    mat.node_tree.links.new(node.outputs["Color"], bsdf.inputs["Base Color"])
    return mat


def mesh_object(name, build, location=(0, 0, 0), mat=None, parent=None):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bm.loops.layers.uv.new("UVMap")  # so that the primitives write UVs
    build(bm)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    if parent:
        obj.parent = parent
    if mat:
        mesh.materials.append(mat)
    return obj


def cube(size):
    return lambda bm: bmesh.ops.create_cube(bm, size=size, calc_uvs=True)


def plane(size):
    return lambda bm: bmesh.ops.create_grid(bm, x_segments=1, y_segments=1, size=size / 2, calc_uvs=True)


def empty(name, location):
    obj = bpy.data.objects.new(name, None)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    return obj


def light(name, kind, energy, color, location):
    data = bpy.data.lights.new(name, kind)
    data.energy = energy
    data.color = color
    obj = bpy.data.objects.new(name, data)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    return obj


def export(path):
    bpy.ops.export_scene.fbx(filepath=path, axis_forward="Y", axis_up="Z",
                             apply_scale_options="FBX_SCALE_ALL", apply_unit_scale=False,
                             bake_anim=False, path_mode="STRIP")


# A level: a flat textured floor of one quad (20 x 20 at z = 0), an item
# above it with a spinning part, a target zone, a model placement, the
# vehicle's start, a point light of 1 W (intensity 100) and a sun.
clear_scene()
mesh_object("WBfloor", plane(20), mat=textured("FloorMat", "wood.tga"))
crate = mesh_object("IBcrate01", cube(2), location=(0, 0, 3))
mesh_object("MARZfan", cube(0.5), location=(0, 0, 4.5), parent=crate)
mesh_object("TBitemTarget02", cube(4), location=(6, 0, 2))
empty("MLxSAcrate03", (-5, 0, 1))
empty("MSstart", (1, 2, 3))
light("Lamp", "POINT", 1.0, (1.0, 0.5, 0.25), (0, 0, 8))
light("Sun", "SUN", 1.0, (1, 1, 1), (0, 0, 9))
export(os.path.join(DATA, "levels", "blender_level.fbx"))

# A model: a crate of size 2 around its origin.
clear_scene()
mesh_object("Crate", cube(2), mat=textured("CrateMat", "wood.tga"))
export(os.path.join(DATA, "models", "blender_crate.fbx"))
