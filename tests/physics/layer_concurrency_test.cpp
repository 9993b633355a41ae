// Reads that overlap a step running on the scene's worker: the frame reads
// poses, velocities, sleep states and the debug view while the next step
// simulates, and every answer must be the last completed step's. Under
// ThreadSanitizer the same run shows any read that reaches state the worker
// writes.

#include <utility>
#include <vector>

#include "layer_fixture.h"

namespace {

// What the frame may read of the world between simulate and fetchResults.
struct Snapshot {
    std::vector<NxMat34> actorPoses;
    std::vector<NxVec3> linearVelocities;
    std::vector<NxVec3> angularVelocities;
    std::vector<bool> sleeping;
    std::vector<NxMat34> shapePoses;
    std::vector<NxDebugLine> lines;
    std::vector<NxDebugPoint> points;
};

bool samePose(const NxMat34& a, const NxMat34& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (a.M.M[r][c] != b.M.M[r][c]) return false;
    return a.t == b.t;
}

Snapshot read(NxScene& scene) {
    Snapshot s;
    NxActor** actors = scene.getActors();
    for (NxU32 i = 0; i < scene.getNbActors(); ++i) {
        const NxActor* actor = actors[i];
        s.actorPoses.push_back(actor->getGlobalPose());
        s.linearVelocities.push_back(actor->getLinearVelocity());
        s.angularVelocities.push_back(actor->getAngularVelocity());
        s.sleeping.push_back(actor->isSleeping());
        for (NxU32 k = 0; k < actor->getNbShapes(); ++k) s.shapePoses.push_back(actor->getShapes()[k]->getGlobalPose());
    }
    const NxDebugRenderable* view = scene.getDebugRenderable();
    s.lines.assign(view->getLines(), view->getLines() + view->getNbLines());
    s.points.assign(view->getPoints(), view->getPoints() + view->getNbPoints());
    return s;
}

bool sameBodies(const Snapshot& a, const Snapshot& b) {
    if (a.actorPoses.size() != b.actorPoses.size() || a.shapePoses.size() != b.shapePoses.size()) return false;
    for (size_t i = 0; i < a.actorPoses.size(); ++i) {
        if (!samePose(a.actorPoses[i], b.actorPoses[i]) || !(a.linearVelocities[i] == b.linearVelocities[i]) ||
            !(a.angularVelocities[i] == b.angularVelocities[i]) || a.sleeping[i] != b.sleeping[i])
            return false;
    }
    for (size_t i = 0; i < a.shapePoses.size(); ++i)
        if (!samePose(a.shapePoses[i], b.shapePoses[i])) return false;
    return true;
}

bool sameView(const Snapshot& a, const Snapshot& b) {
    if (a.lines.size() != b.lines.size() || a.points.size() != b.points.size()) return false;
    for (size_t i = 0; i < a.lines.size(); ++i)
        if (!(a.lines[i].p0 == b.lines[i].p0) || !(a.lines[i].p1 == b.lines[i].p1) || a.lines[i].color != b.lines[i].color)
            return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (!(a.points[i].p == b.points[i].p)) return false;
    return true;
}

TEST_F(LayerWorld, ReadsOverlappingARunningStepAnswerFromTheLastCompletedStep) {
    sdk->setParameter(NX_VISUALIZATION_SCALE, 1);
    sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1);
    sdk->setParameter(NX_VISUALIZE_ACTOR_AXES, 1);
    sdk->setParameter(NX_VISUALIZE_CONTACT_POINT, 1);
    sdk->setParameter(NX_VISUALIZE_CONTACT_NORMAL, 1);
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    floor();
    // A pile that keeps colliding, so each step has contacts and reports.
    for (int i = 0; i < 40; ++i) cube(NxVec3(0.3f * (i % 5), 0.2f * (i % 3), 1 + 1.05f * i));

    int readsWhileRunning = 0;
    int stepsWithChange = 0;
    int stale = 0;
    for (int stepIndex = 0; stepIndex < 60; ++stepIndex) {
        const Snapshot completed = read(*scene);
        scene->simulate(0.02f);
        scene->flushStream();
        // In the game the debug view of the completed step is built by the
        // frame that renders while the next step runs: build it again there.
        const_cast<NxDebugRenderable*>(scene->getDebugRenderable())->invalidate();
        Snapshot during;
        for (bool first = true;; first = false) {
            const bool finished = scene->checkResults(NX_RIGID_BODY_FINISHED, false);
            Snapshot now = read(*scene);
            if (!sameBodies(now, completed)) ++stale;
            if (first) during = std::move(now);
            if (finished) break;
            ++readsWhileRunning;
        }
        if (!sameView(during, completed)) ++stale;
        ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
        if (!sameBodies(read(*scene), completed)) ++stepsWithChange;
    }
    EXPECT_EQ(stale, 0) << "a read during a step saw something other than the last completed step";
    EXPECT_GT(readsWhileRunning, 0) << "no read overlapped the worker's steps";
    EXPECT_EQ(stepsWithChange, 60) << "the pile moves in every step, so each fetch publishes something new";
    EXPECT_FALSE(contacts.events.empty());
}

}  // namespace
