#pragma once
// Finding a mesh's diffuse texture: which FBX texture a mesh uses, whether its
// texture coordinates can be read, and which file under "textures/" it names.
// The texture itself comes from the texture cache, which owns it.

#include <string>

#include "platform/fbx/fbxsdk.h"

struct Texture;

// "textures/" followed by the part of an FBX texture's file name after its
// last backslash, empty parts dropped: "C:\maps\wood.tga", "maps\wood.tga\"
// and "wood.tga" all give "textures/wood.tga", and "maps/wood.tga" gives
// "textures/maps/wood.tga" (forward slashes name a folder under textures/).
// An empty name or one of backslashes only gives "textures/". An absolute
// name (a leading '/' or a drive letter) keeps only its last part, at either
// separator: Blender writes the absolute path of the image on the artist's
// machine, so "/home/me/maps/wood.tga" gives "textures/wood.tga".
std::string texturePath(const KString& fileName);

// A mesh's usable diffuse texture, as the mesh conversion reads it.
struct MeshTexture {
  Texture* texture = nullptr;  // not owned: the texture cache keeps it; null for none
  int mappingMode = 0;         // of the diffuse UV set: 1 by control point, 2 by polygon vertex
  double scaleU = 1.0;         // the U and V components of the texture's "Scaling"
  double scaleV = 1.0;
};

// Looks up the diffuse texture of mesh and loads it through getTexture. No
// texture results when the mesh has no diffuse texture element, when that
// element is not one texture for the whole mesh, or when its texture
// coordinates cannot be read for every corner; a UV set mapped other than by
// control point or by polygon vertex also prints
// "Unable to handle Mapping Mode: %d!". A file that does not load gives no
// texture after the texture cache's own message; a name with a ".." part is
// refused the same way, with its own line, and no file is opened.
// The same as loadMeshTexture(diffuseLayout(mesh)).
MeshTexture findMeshTexture(const KFbxMesh& mesh);

// The half of that lookup that reads the mesh alone: which texture the mesh
// names and how its coordinates are mapped. It opens no file and prints
// nothing, so any thread may work it out.
struct DiffuseLayout {
  int unhandledMappingMode = -1;  // a UV mapping the lookup reports, else -1
  bool usable = false;            // one texture for the whole mesh, coordinates for every corner
  int mappingMode = 0;            // as MeshTexture, when usable
  double scaleU = 1.0;
  double scaleV = 1.0;
  std::string path;               // texturePath of the texture's file name, when usable
};
DiffuseLayout diffuseLayout(const KFbxMesh& mesh);

// The other half, on the main thread: the lines and the loading.
MeshTexture loadMeshTexture(const DiffuseLayout& layout);

// The index into the first layer's diffuse UV array for corner `corner` of
// polygon `polygon`, by the mapping mode findMeshTexture accepted; -1 when the
// mesh gives none.
int cornerUVIndex(const KFbxMesh& mesh, int mappingMode, int polygon, int corner);
