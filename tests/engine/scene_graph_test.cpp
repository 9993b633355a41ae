// The scene graph's walks and the back-to-front list of transparent actors,
// with real actors in the real physics world, drawn into a real context.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/settings.h"
#include "engine_world.h"

namespace {

// Shared log of the calls made by the recording types. Each test clears it right before the walk
// it checks, so an expectation sees only that walk's calls.
std::vector<std::string> calls;

// Leaf node that logs its name plus the walk that reached it. It also keeps the light handed to
// the shadow walk, so a test can check that even a hidden child received it.
class RecordingNode : public GeNode {
public:
    explicit RecordingNode(std::string nodeName) : name(std::move(nodeName)) {}
    void render() override { calls.push_back(name + ".render"); }
    void update() override { calls.push_back(name + ".update"); }
    void renderShadowVolume(Light* light) override {
        calls.push_back(name + ".shadow");
        shadowLight = light;
    }
    std::string name;
    Light* shadowLight = nullptr;
};

// Branch whose hooks only log. This shows where enter, updateSelf and leave fall relative to the
// children's calls in each walk.
class RecordingBranch : public GeBranch {
public:
    void enter() override { calls.push_back("enter"); }
    void updateSelf() override { calls.push_back("updateSelf"); }
    void leave() override { calls.push_back("leave"); }
};

using Calls = std::vector<std::string>;

// b is hidden. The render walk skips it and wraps the children in enter and leave. The update walk
// runs updateSelf first and then still visits b. The shadow walk visits b too and calls no hook.
TEST(BranchWalks, InvisibleChildrenAreSkippedByRenderOnly) {
    RecordingNode a("a"), b("b"), c("c");
    b.visible = 0;
    RecordingBranch branch;
    branch.push_back(&a);
    branch.push_back(&b);
    branch.push_back(&c);
    Light* light = reinterpret_cast<Light*>(&branch);  // only passed along, never used

    calls.clear();
    branch.render();
    EXPECT_EQ(calls, (Calls{"enter", "a.render", "c.render", "leave"}));
    calls.clear();
    branch.update();
    EXPECT_EQ(calls, (Calls{"updateSelf", "a.update", "b.update", "c.update"}));
    calls.clear();
    branch.renderShadowVolume(light);
    EXPECT_EQ(calls, (Calls{"a.shadow", "b.shadow", "c.shadow"})) << "no hook in the shadow walk";
    // The hidden child still received the same light pointer.
    EXPECT_EQ(b.shadowLight, light);
}

// Even with no children, render logs enter and leave and update logs updateSelf, while the shadow
// walk logs nothing. The result is exactly three entries, in walk order.
TEST(BranchWalks, EmptyBranchCallsOnlyItsHooks) {
    RecordingBranch branch;
    calls.clear();
    branch.render();
    branch.update();
    branch.renderShadowVolume(nullptr);
    EXPECT_EQ(calls, (Calls{"enter", "leave", "updateSelf"}));
}

// Plain GeBranch hooks log nothing here, so only leaf calls appear. b, inside the inner branch,
// comes between a and c in both walks: each child is walked fully before the next one.
TEST(BranchWalks, NestedBranchesWalkDepthFirstInListOrder) {
    RecordingNode a("a"), b("b"), c("c");
    GeBranch outer, inner;
    inner.push_back(&b);
    outer.push_back(&a);
    outer.push_back(&inner);
    outer.push_back(&c);
    calls.clear();
    outer.update();
    outer.render();
    EXPECT_EQ(calls, (Calls{"a.update", "b.update", "c.update", "a.render", "b.render", "c.render"}));
}

// Records which 2D texture is bound while it renders; -1 means its render never ran.
class TextureProbe : public GeNode {
public:
    void render() override { glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAtRender); }
    GLint boundAtRender = -1;
};

class SceneGraph : public EngineWorld {};

// A freshly made texture is bound before the HUD renders, yet the probe sees 0. So the HUD's
// render has unbound the 2D texture by the time its children draw.
TEST_F(SceneGraph, HudChildrenDrawWithoutTexture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    TextureProbe probe;
    GeHud branch;
    branch.push_back(&probe);
    branch.render();
    EXPECT_EQ(probe.boundAtRender, 0);
    glDeleteTextures(1, &name);
}

// Sorted insertion: each step inserts actors standing on the x axis, the eye
// at the origin unless the step says otherwise.
struct Insertion {
    float x;                // the actor's position (x, 0, 0)
    float eyeX = 0.0f;      // the eye's position (eyeX, 0, 0)
};

struct SortCase {
    const char* name;
    std::vector<Insertion> insertions;
    std::vector<int> order;   // insertion indices, first proxy first
};

// Makes gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const SortCase& c, std::ostream* out) { *out << c.name; }

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// FarthestFirst: squared distances are 4, 9 and 1, so the order is 9, 4, 1, i.e. indices 1, 0, 2.
// EqualDistances: all three are 4, and the newest proxy goes in front. NaN: the expected order is
// 9, 4, NaN, 1, NaN, so a NaN lands at the end and the later 1 is placed after it.
// EyeOffTheOrigin: the eye is at 4, giving 9, 1 and 36, so the order is indices 2, 0, 1.
const SortCase SORT_CASES[] = {
    {"FarthestFirst", {{2}, {3}, {1}}, {1, 0, 2}},
    {"EqualDistancesNewestFirst", {{2}, {-2}, {0, 2}}, {2, 1, 0}},
    {"NaNDistancesGoToTheEndAndArePassedOver",
     {{2}, {5, NOT_A_NUMBER}, {3}, {1}, {0, NOT_A_NUMBER}},
     {2, 0, 1, 3, 4}},
    {"EyeOffTheOrigin", {{1, 4}, {5, 4}, {10, 4}}, {2, 0, 1}},
};

class SortedInsertion : public EngineWorld, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortedInsertion, OrdersFarthestFirst) {
    const SortCase& c = GetParam();
    std::vector<std::unique_ptr<GeBlendableMesh>> meshes;
    GeSortedBranch sorted;
    // The eye is moved before each insert, so each proxy's distance is taken from the eye position
    // at its own insertion.
    GeCamera* eye = useCamera();
    for (const Insertion& insertion : c.insertions) {
        meshes.push_back(std::make_unique<GeBlendableMesh>(
            cubeData(), boxActor(NxVec3(insertion.x, 0, 0), false)));
        eye->eyePosition = NxVec3(insertion.eyeX, 0, 0);
        sorted.insert(meshes.back().get());
    }
    std::vector<int> order;
    // Maps each proxy back to its insertion index by comparing mesh pointers.
    for (const GeMeshProxy* proxy : sorted.proxies()) {
        for (size_t i = 0; i < meshes.size(); ++i) {
            if (proxy->mesh == meshes[i].get()) order.push_back(static_cast<int>(i));
        }
    }
    EXPECT_EQ(order, c.order);
    // The front proxy keeps the squared distance computed at insertion. For example,
    // EyeOffTheOrigin gives (10 - 4)² = 36 and the NaN case gives 3² = 9. Exact equality holds
    // because both sides square the same float difference.
    const GeMeshProxy* first = sorted.proxies().front();
    const float dx = c.insertions[c.order[0]].x - c.insertions[c.order[0]].eyeX;
    EXPECT_EQ(first->distanceSquared, dx * dx);
    // The proxies still held are deleted with the branch (the leak checker
    // would say otherwise), the meshes are untouched.
}

// Each instance is named after its case, e.g.
// Cases/SortedInsertion.OrdersFarthestFirst/FarthestFirst.
INSTANTIATE_TEST_SUITE_P(Cases, SortedInsertion, ::testing::ValuesIn(SORT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Inserting the same mesh twice gives two proxies, since duplicates are not merged. After clear,
// the actor is still where it was, and a later update and shadow walk do not refill the branch.
TEST_F(SceneGraph, ClearDeletesTheProxiesOnly) {
    useCamera();
    GeBlendableMesh mesh(cubeData(), boxActor(NxVec3(1, 0, 0), false));
    GeSortedBranch sorted;
    sorted.insert(&mesh);
    sorted.insert(&mesh);
    ASSERT_EQ(sorted.proxies().size(), 2u);
    sorted.clear();
    EXPECT_TRUE(sorted.proxies().empty());
    EXPECT_EQ(mesh.actor->getGlobalPosition(), NxVec3(1, 0, 0));
    sorted.update();
    sorted.renderShadowVolume(nullptr);
    EXPECT_TRUE(sorted.proxies().empty());
}

// A transparent actor in a level branch, moving between the tree pass and the
// sorted pass as blending is switched; one step = clear, then the update walk.
class BlendingPasses : public EngineWorld {
protected:
    // Frustum culling is switched off so that whether an actor is drawn depends only on the pass.
    // The opaque actor at x = 2 is pushed before the transparent one at the origin.
    void SetUp() override {
        EngineWorld::SetUp();
        viewFromAbove();
        useCamera();
        settings.flags &= ~FLAG_FRUSTUM_CULLING;
        transparent = std::make_unique<GeBlendableMesh>(cubeData(), boxActor(NxVec3(0, 0, 0), false));
        opaque = std::make_unique<GeActor>(cubeData(), boxActor(NxVec3(2, 0, 0), false));
        level.push_back(opaque.get());
        level.push_back(transparent.get());
    }
    // The level is emptied before the actors it points to are destroyed.
    void TearDown() override {
        level.clear();
        transparent.reset();
        opaque.reset();
        EngineWorld::TearDown();
    }
    // Emptying the sorted branch first means each update walk inserts afresh rather than adding to
    // the previous step's proxies.
    void physicsStep() {
        sortedBranch.clear();
        level.update();
    }
    // Which of (tree pass, sorted pass) draw the transparent actor.
    std::pair<bool, bool> drawnBy() {
        // Each pass draws into a cleared buffer and is read back on its own. The pixel at the
        // origin then tells which pass drew the transparent actor, and x = 2 shows the opaque one.
        glClear(GL_COLOR_BUFFER_BIT);
        level.render();
        const std::vector<uint8_t> tree = readColor();
        EXPECT_TRUE(drawnAt(tree, 2, 0)) << "the opaque actor is always drawn in tree order";
        glClear(GL_COLOR_BUFFER_BIT);
        sortedBranch.render();
        const std::vector<uint8_t> sorted = readColor();
        EXPECT_FALSE(drawnAt(sorted, 2, 0)) << "opaque actors never enter the sorted pass";
        return {drawnAt(tree, 0, 0), drawnAt(sorted, 0, 0)};
    }
    // Touches only the blending bit and leaves every other settings flag as it is.
    void setBlending(bool on) {
        if (on) {
            settings.flags |= FLAG_ALPHA_BLENDING;
        } else {
            settings.flags &= ~FLAG_ALPHA_BLENDING;
        }
    }

    GeBranch level;
    std::unique_ptr<GeBlendableMesh> transparent;
    std::unique_ptr<GeActor> opaque;
};

TEST_F(BlendingPasses, SwitchingBlendingMovesTheActorBetweenPasses) {
    using Passes = std::pair<bool, bool>;
    setBlending(true);
    physicsStep();
    EXPECT_EQ(drawnBy(), Passes(false, true)) << "blending on: sorted pass only";
    ASSERT_EQ(sortedBranch.proxies().size(), 1u);

    // Blending is read twice. The tree render reads it at draw time, while the sorted branch holds
    // whatever the last step inserted. Flipping the flag between steps therefore makes both
    // passes, or neither, draw the actor.
    setBlending(false);
    EXPECT_EQ(drawnBy(), Passes(true, true)) << "switched off: both until the next step";
    physicsStep();
    EXPECT_EQ(drawnBy(), Passes(true, false)) << "then tree order only";
    EXPECT_TRUE(sortedBranch.proxies().empty());

    setBlending(true);
    EXPECT_EQ(drawnBy(), Passes(false, false)) << "switched on: neither until the next step";
    physicsStep();
    EXPECT_EQ(drawnBy(), Passes(false, true));
}

// The sorted pass draws its actors whatever their visible flag; only their
// parent branch looks at it.
TEST_F(BlendingPasses, SortedPassIgnoresTheVisibleFlag) {
    using Passes = std::pair<bool, bool>;
    setBlending(false);
    transparent->visible = 0;
    EXPECT_EQ(drawnBy(), Passes(false, false)) << "hidden in tree order";
    setBlending(true);
    // The update walk visits hidden children, so the hidden transparent actor is still inserted.
    physicsStep();
    EXPECT_EQ(drawnBy(), Passes(false, true)) << "drawn by the sorted pass";
}

// Culling does not stop the insertion; it only stops the proxy's drawing. Unculling the actor
// without a new step lets the same proxy draw.
TEST_F(BlendingPasses, CulledTransparentActorIsInsertedButDrawsNothing) {
    setBlending(true);
    settings.flags |= FLAG_FRUSTUM_CULLING;
    transparent->setCulled(true);
    physicsStep();
    ASSERT_EQ(sortedBranch.proxies().size(), 1u);
    glClear(GL_COLOR_BUFFER_BIT);
    sortedBranch.render();
    EXPECT_FALSE(drawnAt(readColor(), 0, 0));
    transparent->setCulled(false);
    sortedBranch.render();
    EXPECT_TRUE(drawnAt(readColor(), 0, 0));
}

// A sub-mesh with an animator hangs under the transparent actor, and both shadow caches are marked
// all valid. In both blending modes a step must neither turn the sub-mesh nor clear either cache
// mask.
TEST_F(BlendingPasses, BlendingUpdateLeavesSubMeshesAlone) {
    auto* subMesh = new GeMesh(cubeData(0.2));
    subMesh->attachAnimator(GeAnimator::AXIS_Z);
    transparent->push_back(subMesh);
    transparent->geometry->validMask = 0xFF;
    subMesh->geometry->validMask = 0xFF;
    for (bool blending : {true, false}) {
        setBlending(blending);
        physicsStep();
        EXPECT_EQ(subMesh->localPose.M.getRow(0), NxVec3(1, 0, 0)) << "the animator did not turn";
        EXPECT_EQ(subMesh->geometry->validMask, 0xFF);
        EXPECT_EQ(transparent->geometry->validMask, 0xFF);
    }
}

}  // namespace
