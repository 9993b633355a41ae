// What a mesh draws and where: local poses of sub-meshes at every depth, the
// visibility of sub-meshes under each way of drawing, and the texture left
// bound for a mesh that has none; read back from the view from above.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/settings.h"
#include "engine/texture.h"
#include "engine_world.h"

namespace {

class MeshDrawing : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        if (HasFatalFailure()) return;
        viewFromAbove();
        settings.flags &= ~FLAG_FRUSTUM_CULLING;
    }

    // A small cube mesh centred on (x, y, 0) of its own frame.
    static GeMesh* cubeAt(double x, double y) { return new GeMesh(boxData(x - 0.3, y - 0.3, -0.3, x + 0.3, y + 0.3, 0.3)); }
};

// An actor at (-2, 0) holds a sub-mesh posed at (+2, 0) in the actor's frame
// and turned a quarter about z, which holds one posed 1.5 along its own x:
// that one lands at (0, 1.5), where the turned frame's x points.
TEST_F(MeshDrawing, LocalPosesPlaceSubMeshesAtEveryDepth) {
    GeActor actor(cubeData(0.3), boxActor(NxVec3(-2, 0, 0), false));
    GeMesh* first = cubeAt(0, 0);
    first->localPose.M.rotZ(1.5707964f);
    first->localPose.t = NxVec3(2, 0, 0);
    GeMesh* second = cubeAt(0, 0);
    second->localPose.t = NxVec3(1.5f, 0, 0);
    first->push_back(second);
    actor.push_back(first);

    actor.render();
    const std::vector<uint8_t> image = readColor();
    EXPECT_TRUE(drawnAt(image, -2, 0)) << "the actor";
    EXPECT_TRUE(drawnAt(image, 0, 0)) << "the first sub-mesh at its pose";
    EXPECT_TRUE(drawnAt(image, 0, 1.5)) << "the second after both poses";
    EXPECT_FALSE(drawnAt(image, 1.5, 0)) << "the second without the first's turn";
    EXPECT_FALSE(drawnAt(image, -0.5, 0)) << "the second without the first's pose";
    GLint depth = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// Hidden sub-meshes are left out at every depth, whether the mesh is drawn
// as it stands (GeMesh::render, no poses) or inside its actor (local poses).
TEST_F(MeshDrawing, HiddenSubMeshesAreLeftOutAtEveryDepth) {
    GeMesh plain(cubeData(0.3));
    GeMesh* shown = cubeAt(1, 0);
    shown->localPose.t = NxVec3(0, 3, 0);   // GeMesh::render applies no pose
    GeMesh* hidden = cubeAt(2, 0);
    hidden->visible = 0;
    plain.push_back(shown);
    plain.push_back(hidden);
    plain.render();
    std::vector<uint8_t> image = readColor();
    EXPECT_TRUE(drawnAt(image, 0, 0));
    EXPECT_TRUE(drawnAt(image, 1, 0)) << "a visible sub-mesh, where its own corners are";
    EXPECT_FALSE(drawnAt(image, 1, 3)) << "no local pose in GeMesh::render";
    EXPECT_FALSE(drawnAt(image, 2, 0)) << "a hidden sub-mesh";

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GeActor actor(cubeData(0.3), boxActor(NxVec3(0, -2, 0), false));
    GeMesh* level1 = cubeAt(1, 0);
    GeMesh* hiddenLevel2 = cubeAt(2, 0);
    hiddenLevel2->visible = 0;
    GeMesh* shownLevel2 = cubeAt(3, 0);
    level1->push_back(hiddenLevel2);
    level1->push_back(shownLevel2);
    actor.push_back(level1);
    actor.render();
    image = readColor();
    EXPECT_TRUE(drawnAt(image, 1, -2));
    EXPECT_FALSE(drawnAt(image, 2, -2)) << "a hidden sub-mesh below a visible one";
    EXPECT_TRUE(drawnAt(image, 3, -2)) << "its visible sibling";
}

// A mesh without a texture unbinds the one the mesh before it bound: seen
// through fixed-function texturing, a blue texture left bound would turn it blue.
TEST_F(MeshDrawing, AnUntexturedMeshAfterATexturedOneBindsNoTexture) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    testing::internal::CaptureStdout();
    Texture blue("no such file.tga");
    testing::internal::GetCapturedStdout();
    const uint8_t texel[3] = {0, 0, 255};
    glGenTextures(1, &blue.glName);
    glBindTexture(GL_TEXTURE_2D, blue.glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    blue.mipmapMode = settings.mipmapMode = 0;
    blue.bilinear = 0;
    settings.flags &= ~FLAG_BILINEAR;

    GeMesh textured(boxData(-1.3, -0.3, -0.3, -0.7, 0.3, 0.3));
    textured.texture = &blue;
    GeMesh untextured(boxData(0.7, -0.3, -0.3, 1.3, 0.3, 0.3));
    textured.render();
    untextured.render();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    const std::vector<uint8_t> image = readColor();
    const size_t left = 4 * pixelIndex(-1, 0), right = 4 * pixelIndex(1, 0);
    EXPECT_EQ(image[left], 0) << "the textured mesh is blue";
    EXPECT_EQ(image[right], 255) << "the untextured mesh keeps its own white";
    glDeleteTextures(1, &blue.glName);
}

}  // namespace
