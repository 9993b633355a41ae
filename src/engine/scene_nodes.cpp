// The static scene nodes live in one file so that their construction order
// (world, root, hud, sortedBranch) is the order of their definitions.
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"

GeBranch world;
GeBranch root;
GeHud hud;
GeSortedBranch sortedBranch;
