#pragma once
// Visual parts of an actor made from its child meshes.

#include "platform/fbx/fbxsdk.h"

class GeActor;

// Appends to parent's sub-meshes one new GeMesh per direct child of node
// whose attribute is a mesh and whose name begins with 'M', in child order,
// printing "SubMesh found: <name>" for each. The child's mesh is triangulated
// in place and converted through the child's global transform, then its
// geometric offset, then out of parentFrame: the place in the scene of the
// frame the parent actor is posed in (rotation and translation). Drawn in
// the parent's pose, a sub-mesh thus stands where the file puts it, wherever
// the parent stands. A third letter 'R' spins the sub-mesh about X, Y or Z
// of the parent's frame by the fourth letter. Grandchildren are not visited.
void importSubMeshes(KFbxNode* node, GeActor* parent, const KFbxXMatrix& parentFrame);

// Whether importSubMeshes draws child with its parent: a mesh whose name
// begins with 'M'.
bool isSubMesh(KFbxNode* child);
