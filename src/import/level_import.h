#pragma once
// The level: one FBX scene whose top-level nodes carry their roles in their
// names. The walk makes the level's actors, trigger zones and lights, moves
// the vehicle to its start marker, and then places the queued models through
// the model cache. Runs once at start-up on the main thread, after the FBX
// objects, the model cache and the vehicle exist and "itemTarget" is
// registered, before the first physics step.

class GeActor;
class GeBranch;

constexpr const char* LEVEL_PATH = "levels/level1.FBX";

// The object whose physics actor a start marker moves: the vehicle. The
// start-up points it at `character` once it has built the vehicle, whose
// class belongs to the game above the import; while it is null a start
// marker moves nothing.
extern GeActor* startMarkerTarget;

// Reads the direct children of the file's root once, in order; a node's
// attribute kind and name decide what it becomes:
//   name 'M...'   a marker, never geometry: 'ML' queues a model placement
//                 (see placements.h), 'MS' moves startMarkerTarget's actor
//                 (when there is one) to the node's global position
//   mesh 'T...'   a trigger zone (trigger_zones.h), appended to triggerList
//   mesh, other   an actor (actor_creation.h): 'I' dynamic, any other
//                 letter static; tagged with the name's last two characters
//   light         a point light (light_import.h), appended to lightList
// Meshes and zones are converted in the node's global scaling and posed at
// its global rotation and translation. A name too short for its role (a
// mesh under 2 characters, a zone under 4, a placement under 8) skips the
// node with one line. A placement or start marker whose transform cannot
// become a pose (refused_nodes.h: transformFault) is skipped with the line
// "\tPlacement <name> skipped: <fault>" or "\tStart marker <name> skipped:
// <fault>"; the vehicle then stays where it is. Prints "Importing FBX
// Level..." between two rules of 22 '=', each node with an attribute and its
// type; a file that cannot be read gives openFbxScene's lines and an empty
// level.
//
// Returns a new branch, owned by the caller, holding the mesh actors in node
// order and then the placed models in placement order.
GeBranch* importLevel(const char* path = LEVEL_PATH);
