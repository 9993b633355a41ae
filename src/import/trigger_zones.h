#pragma once
// Trigger zones: static, undrawn physics actors (actor group 6, shape group 5)
// whose enter and leave reports call a game callback registered by name. The
// level walk makes them from 'T' mesh nodes and keeps them in triggerList;
// PhysXWrapper finds a zone's record (physics/trigger_record.h) in its
// actor's userData and calls the record's callback inside fetchResults, on
// the main thread.

#include <list>
#include <map>
#include <string>

#include "physics/trigger_record.h"
#include "platform/fbx/fbxsdk.h"

// Callbacks by key, compared byte by byte. The start-up registers
// "itemTarget" before the level import; zones look their key up once.
extern std::map<std::string, TriggerCallback> triggerCallbacks;

// Every zone of the level in node order. Not owned: the records, like their
// actors, last until the process ends; the shutdown empties the list.
extern std::list<TriggerRecord*> triggerList;

// A zone from a 'T' mesh node already triangulated: name position 1 chooses
// the shape ('S' sphere, 'M' triangle mesh, 'C' convex, any other a box; a
// mesh that cannot be cooked falls back to the box), positions 2 to n-3 the
// callback key, the last two the tag. meshMatrix is the node's global
// scaling. The actor stands at the identity pose: the caller poses it and
// appends the record to triggerList. Null, with nothing created, when the
// name is too short to hold a key, or when the key names no registered
// callback, after the line
// "\tTrigger zone <name> skipped: no callback named \"<key>\"". A
// node whose values are not finite or whose mesh has no triangles, and a
// description the physics SDK rejects (a sphere zone of radius 0), print
// "Invalid ActorDesc!" and a line naming the node and its fault, and end the
// game through invalidActorDescExit with exit code 1, as a rejected mesh
// actor does (refused_nodes.h).
TriggerRecord* createTrigger(KFbxNode* node, KFbxXMatrix meshMatrix);
