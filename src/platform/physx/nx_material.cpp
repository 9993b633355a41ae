/*
 * Validates and stores edits to a scene's material. Each setter and loadFromDesc first calls
 * writable(), which asks the owning scene through checkWritable, and does nothing when that fails.
 * A value that fails its check is reported to the scene's output as NXE_INVALID_PARAMETER and not
 * stored. A refused change leaves the previous values intact.
 */
#include "platform/physx/nx_material.h"

#include <cmath>

#include "platform/physx/nx_scene.h"
#include "platform/physx/nx_sdk.h"

bool NxMaterial::writable() const { return scene->checkWritable("changing a material"); }

void NxMaterial::loadFromDesc(const NxMaterialDesc& desc) {
    if (!writable()) return;
    if (!desc.isValid()) {
        nxReportError(scene->output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "loadFromDesc: invalid material description");
        return;
    }
    // A valid description replaces every field in one assignment, so fields are never partly
    // updated.
    values = desc;
}

namespace {
// Also rejects NaN and infinities, so 1.5 passes but INFINITY does not.
bool nonNegative(NxReal v) { return std::isfinite(v) && v >= 0; }
}

// The parameter type comes from the matching NxMaterialDesc field through decltype, so each setter
// takes exactly the stored type.
#define SETTER(Name, field, check)                                                       \
    void NxMaterial::Name(decltype(NxMaterialDesc::field) v) {                           \
        if (!writable()) return;                                                         \
        if (!(check)) {                                                                  \
            nxReportError(scene->output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,    \
                          #Name ": value out of range");                                 \
            return;                                                                      \
        }                                                                                \
        values.field = v;                                                                \
    }

// Restitution must lie in [0, 1]: 1.2 is refused.
SETTER(setRestitution, restitution, nonNegative(v) && v <= 1)
SETTER(setStaticFriction, staticFriction, nonNegative(v))
SETTER(setDynamicFriction, dynamicFriction, nonNegative(v))
SETTER(setFlags, flags, true)
SETTER(setFrictionCombineMode, frictionCombineMode, v >= NX_CM_AVERAGE && v <= NX_CM_MAX)
SETTER(setRestitutionCombineMode, restitutionCombineMode, v >= NX_CM_AVERAGE && v <= NX_CM_MAX)
