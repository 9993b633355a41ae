#pragma once
// The FBX reader objects the whole import shares, and the one way an FBX file
// is opened. createFbxSdk makes them once at start-up; destroyFbxSdk, at
// shutdown, takes them down in the order reader options, converter, manager
// (tests do the same around each case). Main thread only.

class KFbxSdkManager;
class KFbxGeometryConverter;
class KFbxStreamOptionsFbxReader;
class KFbxScene;

// Creates every other FBX object; destroyed last.
extern KFbxSdkManager* fbxManager;
// Triangulates a node's mesh in place before any conversion reads it.
extern KFbxGeometryConverter* fbxGeometryConverter;
// Passed to every import, left at the reader's defaults.
extern KFbxStreamOptionsFbxReader* fbxReaderOptions;

// Creates the manager, then the converter and the reader options (both named
// ""). Without a manager prints "Unable to create the FBX SDK manager\n" to
// standard error, creates nothing else and returns false.
bool createFbxSdk();

// Destroys what createFbxSdk made, each only when it exists, and clears the
// pointers.
void destroyFbxSdk();

// Opens one FBX file as a new scene, owned by the caller (who destroys it
// when the import is done). Never null: a file that cannot be read prints
// "Call to KFbxImporter::Initialize() failed.\n" and "Error returned: %s\n\n"
// (then, for a version the reader does not support, the reader's and the
// file's version lines) and yields an empty scene. Needs createFbxSdk.
KFbxScene* openFbxScene(const char* path);
