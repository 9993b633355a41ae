#include "import/placements.h"

#include "engine/ge_actor.h"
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

    GeActor* object;
    if (q[0] == 'B') {
        GeBlendableMesh* blendable = cache.getBlendableMesh(model, isStatic);
        if (blendable != nullptr) blendable->material.diffuse[3] = placement.alpha;
        object = blendable;
    } else {
        object = cache.getActor(model, isStatic);
    }
    if (object == nullptr) return nullptr;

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
