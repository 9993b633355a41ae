#pragma once
// Point lights of the level, from FBX light nodes.

#include "platform/fbx/fbxsdk.h"

class Light;

// A new Light at the translation of globalTransform, coloured by the light's
// "Color", attenuated by 1, 0.1 / I and 1 / I for its "Intensity" I. Null for
// a light that is not a point light, creating nothing.
Light* importLight(KFbxNode* node, KFbxXMatrix globalTransform);
