/*
 * Defines the two start-up globals from app_objects.h; both start null.
 */
#include "app/app_objects.h"

GeBranchShader* shaderBranch = nullptr;
GeBranch* level = nullptr;
