#include "app/app_objects.h"

#include "game/character.h"

GeBranchShader* shaderBranch = nullptr;
ModelCache* modelCache = nullptr;
GeBranch* level = nullptr;
Character* character = nullptr;
