#pragma once
// An actor's collision made of its child meshes, one shape per child.

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

// Appends to description's shapes one new shape description per direct child
// of node whose attribute is a mesh, in child order, chosen by the second
// letter of the child's name: S sphere, M triangle mesh, C convex mesh, N
// nothing, any other a box. Each child's mesh is triangulated in place with
// fbxGeometryConverter. actorFrame is where the actor will be posed in the
// scene (the identity for a model, posed in its file's frame): each shape is
// placed in that frame so that it collides where its child is drawn. The
// shapes are in shape group 0, with collision response and visualised; the
// caller owns them. A child whose cooking fails adds no shape.
void createCompoundShapes(KFbxNode* node, NxActorDesc* description, const KFbxXMatrix& actorFrame);

// Whether createCompoundShapes makes a shape of child: a mesh whose second
// letter is not N.
bool isCompoundPart(KFbxNode* child);
