#pragma once
// Point lights of the level, from FBX light nodes.

#include "platform/fbx/fbxsdk.h"

class Light;

// A new Light at the translation of globalTransform, coloured by the light's
// "Color", attenuated by 1, 0.1 / I and 1 / I for its "Intensity" I. Null for
// a light that is not a point light, creating nothing and printing nothing.
// A point light whose transform cannot become a position (not finite, or
// beyond float range: transformFault) is skipped with the line
// "Light %s skipped: <fault>\n". One whose intensity is not a positive finite
// number has no finite range: it is skipped too, with the line
// "Light %s skipped: intensity %g gives it no range\n".
Light* importLight(KFbxNode* node, KFbxXMatrix globalTransform);
