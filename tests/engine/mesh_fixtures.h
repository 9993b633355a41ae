#pragma once
// Kept for tests that include the mesh fixtures from here: they now live in
// the support library (tests/support/mesh_fixtures.h).

#include "../support/mesh_fixtures.h"
