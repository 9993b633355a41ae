#include "import/placements.h"

#include <cstdio>

#include "engine/ge_actor.h"
#include "import/confined_names.h"
#include "import/model_cache.h"

float placementMass(char letter) {
    // 0.01 as the single-precision constant it always was; the arithmetic in
    // double, the result rounded once.
    const double offset = 0.01f;
    return static_cast<float>((static_cast<double>(letter - 'A') + offset) * 100.0 / 26.0);
}

GeActor* placeModel(const Placement& placement, ModelCache& cache) {
    const std::string& q = placement.name;
    const bool isStatic = q[1] == 'S';
    const std::string model = q.substr(3, q.size() - 5);
    const bool failedBefore = cache.failed.count(model) != 0;

    GeActor* object;
    if (q[0] == 'B') {
        GeBlendableMesh* blendable = cache.getBlendableMesh(model, isStatic);
        if (blendable != nullptr) blendable->material.diffuse[3] = placement.alpha;
        object = blendable;
    } else {
        object = cache.getActor(model, isStatic);
    }
    if (object == nullptr) {
        // The first placement of a model that did not load says which file
        // it looked for (a name cut wrongly shows there); a name that leads
        // out of the folder was not looked for, and the cache said so.
        if (!failedBefore && cache.failed.count(model) != 0 && !leavesFolder(model))
            std::printf("\tPlacement ML%s skipped: no model in %s\n", q.c_str(), cache.pathOf(model).c_str());
        return nullptr;
    }

    NxActor* actor = object->actor;
    actor->setGlobalPose(placement.pose);
    const char massLetter = q[2];
    if (massLetter >= 'A' && massLetter <= 'Z') {
        if (actor->isDynamic()) actor->setMass(placementMass(massLetter));
    } else {
        actor->raiseActorFlag(NX_AF_DISABLE_RESPONSE);
        if (actor->isDynamic()) actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
    object->tag = q.substr(q.size() - 2);
    return object;
}
