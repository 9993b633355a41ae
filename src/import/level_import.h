#pragma once
// The level: one FBX scene whose top-level nodes carry their roles in their
// names. The walk makes the level's actors, trigger zones and lights, moves
// the vehicle to its start marker, and then places the queued models through
// the model cache. Runs once at start-up on the main thread, after the FBX
// objects, the model cache and the vehicle exist and "itemTarget" is
// registered, before the first physics step.

class GeBranch;

constexpr const char* LEVEL_PATH = "levels/level1.FBX";

// A new branch, owned by the caller, holding the mesh actors in node order and
// then the placed models in placement order. Appends to lightList and
// triggerList and prints the import's console lines.
GeBranch* importLevel(const char* path = LEVEL_PATH);
