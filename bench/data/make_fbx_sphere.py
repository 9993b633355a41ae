# Makes bench/data/sphere_50k.fbx, the FBX loading benchmark's input: a smooth
# UV sphere of 256 segments and 100 rings, triangulated (50,688 triangles), with
# normals and UVs, exported the way our levels and models are.
# Run from the repository root (Blender is needed only to regenerate it):
#   blender -b --factory-startup --python bench/data/make_fbx_sphere.py
import os
import bmesh
import bpy

bpy.ops.object.select_all(action="SELECT")
bpy.ops.object.delete()
mesh = bpy.data.meshes.new("Sphere")
bm = bmesh.new()
bm.loops.layers.uv.new("UVMap")  # so that create_uvsphere writes UVs
bmesh.ops.create_uvsphere(bm, u_segments=256, v_segments=100, radius=1.0, calc_uvs=True)
bmesh.ops.triangulate(bm, faces=bm.faces[:])
bm.to_mesh(mesh)
bm.free()
for poly in mesh.polygons:
    poly.use_smooth = True
obj = bpy.data.objects.new("Sphere", mesh)
bpy.context.collection.objects.link(obj)
mesh.materials.append(bpy.data.materials.new("SphereMat"))
bpy.ops.export_scene.fbx(filepath=os.path.join(os.getcwd(), "bench", "data", "sphere_50k.fbx"),
                         axis_forward="Y", axis_up="Z", apply_scale_options="FBX_SCALE_ALL",
                         apply_unit_scale=False, bake_anim=False)
