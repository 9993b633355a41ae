/*
 * Wraps the game's physics object for tests. start swallows the console output of init and shows
 * it only in a failure. stop releases the object and sets gravity and the entry points back. step
 * waits for each step's results before starting the next.
 */
#include "physics_test.h"

#include <cstdio>
#include <string>

#include "physics/physx_wrapper.h"

namespace testphysics {

::testing::AssertionResult start() {
    testing::internal::CaptureStdout();
    const bool started = physXWrapper.init();
    // The flush makes init's buffered output reach the capture before the capture ends.
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (!started) return ::testing::AssertionFailure() << "physics did not start: " << printed;
    return ::testing::AssertionSuccess();
}

void stop() {
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    physXWrapper.entryPoints = realPhysicsEntryPoints;
}

void step(int count) {
    for (int i = 0; i < count; ++i) {
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
}

}  // namespace testphysics
