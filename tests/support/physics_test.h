#pragma once
// The game's physics object for tests: started as the start-up starts it
// (its console line swallowed), stepped as the main loop steps it, and taken
// down as the shutdown tail does, back to the state before main.

#include <gtest/gtest.h>

namespace testphysics {

::testing::AssertionResult start();
void stop();
// Physics steps of 0.02 s, each collected at once.
void step(int count = 1);

}  // namespace testphysics
