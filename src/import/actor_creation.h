#pragma once
// One FBX mesh node turned into a physics actor and the drawable object bound
// to it. The node's name chooses: its first letter the actor group (W and S
// gravity surfaces, S also casting shadow volumes while static, I items, any
// other 0); its second letter the collision shape after the culling sphere
// (S sphere, H one shape per child mesh, M triangle mesh, C convex mesh, N
// none, any other a box). Main thread, during import, before the first
// physics step; needs physXWrapper's scene and the game's OpenGL context.

#include <utility>

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

class GeActor;

// node's attribute must be a mesh already triangulated with
// fbxGeometryConverter. transform takes the mesh (after the node's geometric
// offset) to the frame its actor is posed in: the node's global scaling, with
// or without the node's global rotation and translation. What it leaves of
// them is where the caller is to pose the actor, and the sub-meshes (child
// meshes named 'M...') are converted into that frame. The actor stands at the
// identity pose; dynamic ones (isStatic false) start asleep. The object is a
// GeActor, or a GeBlendableMesh when the material's diffuse alpha is not
// exactly 1.0; it owns the actor, and the actor's userData points at it. The
// caller owns the description, its shapes and the body description it was
// made with, and sets the tag. A static actor has no body description: one
// that nothing references would be lost.
//
// A node whose values are not finite or whose mesh has no triangles, a child
// mesh it takes in whose values are not finite (checked before anything is
// made, and named itself), and a description the physics SDK rejects, print
// "Invalid ActorDesc!" and a line naming the node and what is wrong with it,
// and end the game through invalidActorDescExit with exit code 1
// (refused_nodes.h).
std::pair<NxActorDesc*, GeActor*> createActorFromMesh(KFbxNode* node, bool isStatic, KFbxXMatrix transform);

// How a rejected description ends the process: std::exit by default. A
// replacement that returns makes createActorFromMesh release what it made and
// return two nulls (tests observe the exit this way).
extern void (*invalidActorDescExit)(int exitCode);

// Deletes a description returned by createActorFromMesh with its shapes and
// its body description.
void deleteActorDesc(NxActorDesc* description);
