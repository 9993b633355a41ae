// The static scene nodes live in one file so that their construction order
// (world, root, hud) is the order of their definitions.
#include "engine/ge_node.h"

GeBranch world;
GeBranch root;
GeHud hud;
