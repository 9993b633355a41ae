#pragma once
// The objects the start-up creates and owns for the whole run, besides the
// window and the HUD texts.

#include "engine/ge_branch_shader.h"

// The GLSL scope around the world branch; every 3-D pass draws through it.
extern GeBranchShader* shaderBranch;
