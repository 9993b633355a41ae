#pragma once
// Models the level places by name. A marker node named 'M', 'L', then
//   position 2   'B': a transparent instance (GeBlendableMesh) with the
//                queued alpha; any other character: an ordinary GeActor
//   position 3   'S': static; any other character: dynamic
//   position 4   'A' to 'Z': the mass ((letter - 'A') + 0.01) x 100 / 26;
//                any other character: no collision response and no gravity
//   5 to n-3     the model name, read from "models/" + name + ".FBX"
//   n-2, n-1     the tag
// is queued during the level walk and placed through the model cache once
// the level's FBX scene is gone. Main thread, during start-up.

#include <string>

#include "import/name_letters.h"  // PLACEMENT_NAME_MIN
#include "platform/physx/nx_physics.h"

class GeActor;
class ModelCache;

struct Placement {
    NxMat34 pose;         // the marker's global rotation and translation, in single precision
    float alpha = 1.0f;   // the marker mesh's diffuse alpha; 1 when it has no mesh
    std::string name;     // the node name without its first two characters ('M', 'L')
};

// The mass a mass letter gives, in single precision: 'A' 0.038461536,
// 'M' 46.192307, 'Z' 96.19231.
float placementMass(char letter);

// Gets the model from the cache (getBlendableMesh or getActor with the
// static flag), poses it, sets its mass or its flags and its tag. The
// object, for the caller to append to the level branch, or null when the
// model could not be loaded; the first placement of such a model prints
// "\tPlacement <node name> skipped: no model in <model file>".
// placement.name must hold at least PLACEMENT_NAME_MIN - 2 characters. Mass
// and body flags only mean something to a dynamic actor: a static placement
// gets neither.
GeActor* placeModel(const Placement& placement, ModelCache& cache);
