#pragma once
// The objects the start-up creates for the whole run that only the
// application reaches. Null before the start-up makes them. The others are
// declared with their classes: `camera` and `mouseCamera` (engine/ge_camera.h),
// `modelCache` (import/model_cache.h), `character` (game/character.h), the
// HUD texts (app/hud_texts.h) and the window (app/window.h).

#include "engine/ge_branch_shader.h"

class GeBranch;

// The GLSL scope around the world branch; every 3-D pass draws through it.
extern GeBranchShader* shaderBranch;
// The level branch the import returned, under `world`.
extern GeBranch* level;
