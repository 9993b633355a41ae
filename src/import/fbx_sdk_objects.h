#pragma once
// The FBX reader objects the whole import shares. The front end creates them
// once at start-up from the SDK manager and the shutdown destroys them; tests
// that triangulate meshes create and clear them themselves.

class KFbxGeometryConverter;

// Triangulates a node's mesh in place before any conversion reads it. Not
// owned here: the SDK manager that made it destroys it.
extern KFbxGeometryConverter* fbxGeometryConverter;
