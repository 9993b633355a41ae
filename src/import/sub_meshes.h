#pragma once
// Visual parts of an actor made from its child meshes.

#include "platform/fbx/fbxsdk.h"

class GeActor;

// Appends to parent's sub-meshes one new GeMesh per direct child of node
// whose attribute is a mesh and whose name begins with 'M', in child order,
// printing "SubMesh found: <name>" for each. The child's mesh is triangulated
// in place and converted through the child's global transform (then its
// geometric offset), so its positions are in the scene's frame. A third
// letter 'R' spins the sub-mesh about X, Y or Z by the fourth letter.
// Grandchildren are not visited.
void importSubMeshes(KFbxNode* node, GeActor* parent);
