# Makes the FBX seed that makes the reader inflate its arrays on several
# threads: one Blender mesh whose compressed arrays (vertices, polygon
# indices, normals and UVs of a 32 x 32 wavy grid) add up to more decoding
# work than the reader does on one thread. Run from the repository root (Blender is needed only to
# regenerate it):
#   blender -b --factory-startup --python fuzz/make_fbx_seeds.py
# Writes fuzz/corpus/fbx/blender_grid_parallel.fbx.
import math
import os
import bpy

OUT = os.path.join(os.getcwd(), "fuzz", "corpus", "fbx", "blender_grid_parallel.fbx")

bpy.ops.object.select_all(action="SELECT")
bpy.ops.object.delete()
bpy.ops.mesh.primitive_grid_add(x_subdivisions=32, y_subdivisions=32, size=8.0)
grid = bpy.context.active_object
grid.name = "Sgrid01"
for v in grid.data.vertices:
    v.co.z = 0.3 * math.sin(v.co.x) * math.cos(v.co.y)
for poly in grid.data.polygons:
    poly.use_smooth = True
mat = bpy.data.materials.new("ground")
grid.data.materials.append(mat)
bpy.ops.export_scene.fbx(filepath=OUT, axis_forward="Y", axis_up="Z",
                         apply_scale_options="FBX_SCALE_ALL", apply_unit_scale=False,
                         bake_anim=False, path_mode="STRIP")
print("vertices", len(grid.data.vertices), "polygons", len(grid.data.polygons))
