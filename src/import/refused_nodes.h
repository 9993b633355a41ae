#pragma once
// Nodes the import cannot take. A mesh node whose transform is not finite or
// beyond float range, whose used vertices are not finite, or whose mesh has
// no triangles, cannot become an actor or a
// zone, and neither can one whose actor description the physics SDK rejects,
// nor an actor one of whose child meshes (a part of its compound shape, a
// sub-mesh) has such a transform or such vertices.
// The import then prints "Invalid ActorDesc!" and a line that names the node
// and what is wrong with it, and ends the game through invalidActorDescExit
// with exit code 1. A node placed by its pose alone (a model placement, the
// start marker, a light) whose transform does not fit a pose is skipped
// instead, with a line of its own: the game runs on without it. Main thread,
// during import.

#include <string>

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

// What is wrong with the node's own values, in words for the console
// ("its translation (nan, 0, 0) is not finite"): its transform as
// transformFault has it, its geometric offset, or a vertex its triangles use;
// empty when nothing is. The node's attribute must be a mesh.
std::string meshNodeFault(KFbxNode* node);

// meshNodeFault for a child mesh an actor takes in (a part of its compound
// shape, a sub-mesh), in the same words, but a mesh without triangles passes:
// a part's shape comes from its points (none when they cook into nothing),
// and a sub-mesh without triangles draws nothing.
std::string childMeshFault(KFbxNode* node);

// What keeps the node's transform from becoming a pose, in the same words:
// its own translation, rotation or scaling, or its transform in the scene
// (pivots, offsets, a parent), is not finite, or is beyond float range
// ("its scaling (1, 1e+39, 1) is beyond float range"), since poses are
// floats. Empty when nothing is.
std::string transformFault(KFbxNode* node);

// Why the physics SDK rejects description, made from node: the node's fault,
// a scaling that is zero along an axis, a mesh without size, or the SDK's own
// reason.
std::string refusalReason(KFbxNode* node, const NxActorDesc& description);

// Prints "Invalid ActorDesc!" and "\tNode <name>: <why>" (node is the one at
// fault, which may be a child of the node being imported), then calls
// invalidActorDescExit(1), which returns only when a test replaced it.
void refuseNode(KFbxNode* node, const std::string& why);
