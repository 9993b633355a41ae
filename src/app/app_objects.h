#pragma once
// The objects the start-up creates and owns for the whole run, besides the
// window, the camera and the HUD texts. Null before the start-up makes them.
// The vehicle, `character`, is declared with its class (game/character.h).

#include "engine/ge_branch_shader.h"

class GeBranch;
class ModelCache;

// The GLSL scope around the world branch; every 3-D pass draws through it.
extern GeBranchShader* shaderBranch;
// The cache of model files under "models/"; deleted by the shutdown.
extern ModelCache* modelCache;
// The level branch the import returned, under `world`.
extern GeBranch* level;
