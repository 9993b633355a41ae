#pragma once
// Model files "models/" + name + ".FBX": the first mesh node at the top of the
// file. Each file is read, triangulated and cooked once; the first request
// for a name keeps the actor description and a prototype object, and every
// later request makes an instance that shares the prototype's mesh data and
// gets a new physics actor from the kept description. A name with a ".."
// part is refused like a missing file, with its own line: a level must not
// make the game read files outside the base path. A name that gave nothing is
// remembered as well, so a model placed many times is looked for, and its
// failure printed, once. Main thread, during start-up, before the first
// physics step.

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/physx/nx_physics.h"

class GeActor;
class GeBlendableMesh;

class ModelCache {
public:
    explicit ModelCache(std::string basePath);
    // Frees the descriptions, and the prototypes that gave their physics
    // actor away and so are in no scene graph. A prototype that still has its
    // actor was handed out as the first instance and stays where it was put.
    ~ModelCache();
    ModelCache(const ModelCache&) = delete;
    ModelCache& operator=(const ModelCache&) = delete;

    // The first request of a name returns the prototype itself; later ones a
    // new instance (tag empty, culled) with a physics actor of its own. Every
    // instance of a name is static or dynamic as the first request made it.
    // Null when the file cannot be read or holds no mesh; the name is then
    // remembered in `failed`, and later requests for it give null without
    // reading or printing anything.
    GeActor* getActor(std::string name, bool isStatic);
    // As getActor, but always a new GeBlendableMesh; on the first request it
    // takes over the prototype's physics actor (the prototype's `actor` is
    // then null).
    GeBlendableMesh* getBlendableMesh(std::string name, bool isStatic);

    // The file a name is read from: basePath + name + ".FBX".
    std::string pathOf(const std::string& name) const { return basePath + name + ".FBX"; }

    std::string basePath;
    // Names whose request gave nothing: no file, a file without a mesh, or a
    // name leading outside basePath.
    std::set<std::string> failed;
    // Owned: the description (with its shapes and body) and the prototype of
    // every name that imported. A prototype that getActor handed out is also
    // in the caller's scene graph; neither is ever released.
    std::map<std::string, std::pair<NxActorDesc*, GeActor*>> models;
};

// The first top-level mesh of the file as createActorFromMesh makes it, in the
// node's global transform; two nulls when the file holds no mesh.
std::pair<NxActorDesc*, GeActor*> importModelFile(const char* path, bool isStatic);

// The game's cache of model files under "models/": made by the start-up
// before the vehicle and the level, which take their models from it, and
// deleted by the shutdown. Null before and after.
extern ModelCache* modelCache;
