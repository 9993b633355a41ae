# Makes the Blender-exported FBX fixtures of the FBX reader's tests.
# Run from the repository root (Blender is needed only to regenerate them):
#   blender -b --factory-startup --python tests/fbx/make_blender_fixtures.py
# Writes tests/fbx/data/blender_scene.fbx and tests/fbx/data/blender_cube.fbx.
import math
import os
import bmesh
import bpy

OUT = os.path.join(os.getcwd(), "tests", "fbx", "data")


def clear_scene():
    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.object.delete()
    for block in (bpy.data.meshes, bpy.data.materials, bpy.data.lights, bpy.data.images):
        for item in list(block):
            block.remove(item)


def material(name, color, alpha=1.0, texture=None):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (color[0], color[1], color[2], 1.0)
    bsdf.inputs["Alpha"].default_value = alpha
    bsdf.inputs["Specular"].default_value = 0.5
    bsdf.inputs["Roughness"].default_value = 0.3
    if alpha < 1.0:
        mat.blend_method = "BLEND"
    if texture:
        image = bpy.data.images.new(texture, 4, 4)
        image.filepath_raw = "//" + texture
        image.source = "FILE"
        node = mat.node_tree.nodes.new("ShaderNodeTexImage")
        node.image = image
        mat.node_tree.links.new(node.outputs["Color"], bsdf.inputs["Base Color"])
    return mat


def mesh_object(name, build, location=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), mat=None, smooth=False):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    build(bm)
    bm.to_mesh(mesh)
    bm.free()
    if smooth:
        for poly in mesh.polygons:
            poly.use_smooth = True
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    obj.rotation_euler = rotation
    obj.scale = scale
    if mat:
        mesh.materials.append(mat)
    return obj


def cube(bm):
    bmesh.ops.create_cube(bm, size=2.0)
    bm.loops.layers.uv.new("UVMap")
    uv = bm.loops.layers.uv.active
    for face in bm.faces:
        for i, loop in enumerate(face.loops):
            loop[uv].uv = ((i & 1) * 1.0, (i >> 1) * 1.0)


def cylinder(bm):
    bmesh.ops.create_cone(bm, cap_ends=True, segments=8, radius1=0.5, radius2=0.5, depth=1.0)


def concave(bm):
    # One L-shaped hexagon: corner 3 is reflex, so a fan from corner 0 would be wrong.
    pts = [(0, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0), (1, 2, 0), (0, 2, 0)]
    verts = [bm.verts.new(p) for p in pts]
    bm.faces.new(verts)


def sphere(bm):
    bmesh.ops.create_uvsphere(bm, u_segments=32, v_segments=16, radius=1.0, calc_uvs=True)


def export(path):
    bpy.ops.export_scene.fbx(filepath=path, axis_forward="Y", axis_up="Z",
                             apply_scale_options="FBX_SCALE_ALL", apply_unit_scale=False,
                             bake_anim=False, path_mode="STRIP")


def light(name, kind, energy, color, location):
    data = bpy.data.lights.new(name, kind)
    data.energy = energy
    data.color = color
    obj = bpy.data.objects.new(name, data)
    bpy.context.collection.objects.link(obj)
    obj.location = location
    return obj


clear_scene()
mesh_object("Wfloor", cube, location=(0, 0, -1), scale=(4, 4, 0.5),
            mat=material("FloorMat", (0.2, 0.4, 0.6), texture="wood.tga"))
box = mesh_object("Ibox07", cube, location=(2, 3, 1), rotation=(0, 0, math.radians(30)),
                  mat=material("GlassMat", (0.9, 0.1, 0.1), alpha=0.5))
wheel = mesh_object("MARXwheel", cylinder, location=(0, 0, 1))
wheel.parent = box
mesh_object("Concave", concave, location=(-3, 0, 0))
mesh_object("Sphere", sphere, location=(-6, 0, 0), smooth=True)
start = bpy.data.objects.new("MSstart", None)
bpy.context.collection.objects.link(start)
start.location = (1, 2, 3)
light("Lamp", "POINT", 2.0, (1.0, 0.5, 0.25), (0, 0, 5))
light("Sun", "SUN", 1.0, (1, 1, 1), (0, 0, 9))
light("Spot", "SPOT", 1.0, (1, 1, 1), (3, 0, 9))
export(os.path.join(OUT, "blender_scene.fbx"))

clear_scene()
mesh_object("Cube", cube, location=(1, 2, 3))
export(os.path.join(OUT, "blender_cube.fbx"))
