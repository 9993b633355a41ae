#pragma once
// Kept for tests written against the engine's own window fixture: the window
// now comes from the support library (tests/support/gl_test.h).

#include "gl_test.h"

using GlWindowTest = GlTest;
