#pragma once
// Mesh nodes the physics cannot take. A node whose transform or used
// vertices are not finite, or whose mesh has no triangles, cannot become an
// actor or a zone, and neither can one whose actor description the physics
// SDK rejects. The import then prints "Invalid ActorDesc!" and a line that
// names the node and what is wrong with it, and ends the game through
// invalidActorDescExit with exit code 1. Main thread, during import.

#include <string>

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

// What is wrong with the node's own values, in words for the console
// ("its translation (nan, 0, 0) is not finite"); empty when nothing is. The
// node's attribute must be a mesh.
std::string meshNodeFault(KFbxNode* node);

// Why the physics SDK rejects description, made from node: the node's fault,
// a scaling that is zero along an axis, a mesh without size, or the SDK's own
// reason.
std::string refusalReason(KFbxNode* node, const NxActorDesc& description);

// Prints "Invalid ActorDesc!" and "\tNode <name>: <why>", then calls
// invalidActorDescExit(1), which returns only when a test replaced it.
void refuseNode(KFbxNode* node, const std::string& why);
