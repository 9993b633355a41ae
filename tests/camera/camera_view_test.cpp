// What the constructor sets up and what enter loads: the projection, the
// view transform read back from OpenGL, the eye position and the frustum actor.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh_fixtures.h"
#include "camera_fixture.h"
#include "engine/ge_mesh.h"
#include "platform/glfw/glfw2.h"

namespace {

using CameraView = CameraTest;

// Where the modelview matrix m (column-major) takes the world point p.
NxVec3 transform(const float* m, const NxVec3& p) {
    return NxVec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                  m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

void expectNear(const NxVec3& actual, const NxVec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(CameraView, ConstructorSetsTheStartingPose) {
    EXPECT_EQ(cam->visible, 1);
    EXPECT_TRUE(cam->empty());
    EXPECT_EQ(cam->baseDistance, 6.0f);
    EXPECT_EQ(cam->farPlane, 600.0f);
    EXPECT_EQ(cam->zoomOffset, 0.0f);
    EXPECT_EQ(cam->distance, 6.0f) << "nothing between target and eye";
    EXPECT_EQ(cam->pitch, 0.3f);
    EXPECT_EQ(cam->yaw, 0.0f);
    EXPECT_EQ(cam->orientation.w, 1.0f);
    EXPECT_EQ(cam->orientation.x, 0.0f);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(cam->orientationMatrix[i], identity[i]) << "cell " << i;
    EXPECT_EQ(glfw2::getMouseWheel(), 0) << "the wheel counter starts at zero";
    EXPECT_EQ(cam->zoomInterpolator->value, &cam->zoomOffset);
    EXPECT_EQ(cam->yawInterpolator->value, &cam->yaw);
    EXPECT_EQ(cam->orientationInterpolator->value, &cam->orientation);
    EXPECT_EQ(cam->yawInterpolator->steps->index, 1) << "the constructor's own update took one step";
}

// The near plane lies close to the eye, so that a tire the eye has been
// pulled up to against a wall is drawn whole.
TEST_F(CameraView, ProjectionIsSetOnceWithNearAPointOneAndFarPlanePlusOne) {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(17.5 * 3.14159265358979 / 180.0);
    const double nearPlane = 0.1, farPlane = 601.0;
    const double expected[16] = {f / ASPECT, 0, 0, 0,
                                 0, f, 0, 0,
                                 0, 0, (farPlane + nearPlane) / (nearPlane - farPlane), -1,
                                 0, 0, 2 * farPlane * nearPlane / (nearPlane - farPlane), 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-5) << "cell " << i;

    // Neither the view nor the steps touch it afterwards.
    placeTarget(NxVec3(3, 4, 5));
    physicsStep();
    cam->enter();
    float after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projection[i]) << "cell " << i;
}

// The view read back from OpenGL takes the eye to the origin and the target
// straight ahead at the current distance, +Z of the world pointing up-screen.
struct ViewCase {
    const char* name;
    float yawTurn;
    float pitchTurn;
    NxVec3 target;
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class ViewTransform : public CameraTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTransform, EyeAtOriginTargetAheadUpIsUp) {
    const ViewCase& c = GetParam();
    GeCamera::rotate(c.yawTurn, c.pitchTurn);
    placeTarget(c.target);
    cam->updateSelf();

    const NxVec3 eye = c.target + eyeDirection(*cam) * 6.0f;
    expectNear(cam->eyePosition, eye, 1e-4f, "eye position");
    EXPECT_EQ(cam->translation, -c.target);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(100, 100, 100);   // enter replaces whatever was there
    cam->enter();
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    expectNear(transform(view, eye), NxVec3(0, 0, 0), 1e-4f, "eye in eye space");
    expectNear(transform(view, c.target), NxVec3(0, 0, -6), 1e-4f, "target in eye space");
    // A point above the target appears above the screen centre.
    const NxVec3 above = transform(view, c.target + NxVec3(0, 0, 1));
    EXPECT_GT(above.y, 0.5f);
    EXPECT_NEAR(above.x, 0.0f, 1e-4f);
}

const ViewCase VIEW_CASES[] = {
    {"FirstFramePose", 0.0f, 0.0f, NxVec3(0, 0, 0)},
    {"TargetElsewhere", 0.0f, 0.0f, NxVec3(12, -3, 4)},
    {"QuarterYaw", 1.5707964f, 0.0f, NxVec3(1, 2, 3)},
    {"YawAndLowPitch", -2.5f, -0.6f, NxVec3(-5, 5, 0)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ViewTransform, ::testing::ValuesIn(VIEW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraView, QuarterYawPutsTheEyeOnPlusX) {
    GeCamera::rotate(1.5707964f, 0.0f);
    placeTarget(NxVec3(0, 0, 0));
    cam->updateSelf();
    const float c = std::cos(0.3f) * 6.0f, s = std::sin(0.3f) * 6.0f;
    expectNear(cam->eyePosition, NxVec3(c, 0, s), 1e-4f, "counter-clockwise from -Y seen from above");
}

TEST_F(CameraView, FrustumActorCarriesTheCamera) {
    NxActor* actor = cam->frustumActor;
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->getGroup(), 4);
    EXPECT_EQ(actor->userData, cam);
    EXPECT_TRUE(actor->isDynamic());
    ASSERT_EQ(actor->getNbShapes(), 1u);
    NxShape* shape = actor->getShapes()[0];
    EXPECT_EQ(shape, cam->frustumShape);
    EXPECT_EQ(shape->getType(), NX_SHAPE_CONVEX);
    EXPECT_EQ(shape->getGroup(), 2);
    EXPECT_FALSE(shape->getFlag(NX_SF_VISUALIZATION));
    EXPECT_TRUE(shape->getFlag(NX_SF_DISABLE_RESPONSE));
    EXPECT_TRUE(shape->getFlag(NX_SF_DISABLE_RAYCASTING));
    // The view's -Z turned onto the actor's +Y, the eye at -distance on Y.
    const NxMat34 pose = shape->getLocalPose();
    EXPECT_EQ(pose.t, NxVec3(0, -6, 0));
    const NxVec3 viewDirection = pose.M * NxVec3(0, 0, -1);
    expectNear(viewDirection, NxVec3(0, 1, 0), 1e-6f, "view direction");
    const NxVec3 up = pose.M * NxVec3(0, 1, 0);
    expectNear(up, NxVec3(0, 0, 1), 1e-6f, "up");
}

TEST_F(CameraView, FrustumActorTurnsWithTheView) {
    GeCamera::rotate(0.8f, 0.2f);
    placeTarget(NxVec3(2, 2, 2));
    cam->updateSelf();
    // The shape's apex is the eye, and its view axis points at the target.
    const NxMat34 global = cam->frustumShape->getGlobalPose();
    expectNear(global.t, cam->eyePosition, 1e-4f, "apex at the eye");
    NxVec3 toTarget = NxVec3(2, 2, 2) - cam->eyePosition;
    toTarget.normalize();
    expectNear(global.M * NxVec3(0, 0, -1), toTarget, 1e-5f, "looking at the target");
}

}  // namespace

namespace {

// The camera's children drawn through it: a box at the target lands in the
// middle of the picture, one behind the eye nowhere.
TEST_F(CameraView, ChildrenAreDrawnAsSeenFromTheEye) {
    const NxVec3 target(20, -7, 3);
    placeTarget(target);
    cam->updateSelf();
    const NxVec3 behind = cam->eyePosition + (cam->eyePosition - target);
    auto box = [](const NxVec3& c) {
        return new GeMesh(newMeshData(boxMesh(c.x - 0.5, c.y - 0.5, c.z - 0.5, c.x + 0.5, c.y + 0.5, c.z + 0.5)));
    };
    GeMesh* seen = box(target);
    GeMesh* hidden = box(behind);

    glViewport(0, 0, WIDTH, HEIGHT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    auto litPixels = [&](GeMesh* child) {
        cam->clear();
        cam->push_back(child);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cam->render();
        std::vector<uint8_t> rgba(4 * WIDTH * HEIGHT);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 0;
        const size_t centre = 4 * (static_cast<size_t>(HEIGHT / 2) * WIDTH + WIDTH / 2);
        return std::make_pair(lit, rgba[centre] > 0);
    };
    const auto front = litPixels(seen);
    EXPECT_TRUE(front.second) << "the target is at the centre of the view";
    EXPECT_GT(front.first, 100);
    EXPECT_LT(front.first, WIDTH * HEIGHT / 4) << "a unit box six units away is small";
    EXPECT_EQ(litPixels(hidden).first, 0);
    cam->clear();
    delete seen;
    delete hidden;
}

}  // namespace

namespace {

// Without a cooking library the frustum cannot be made: the camera then has
// no frustum actor (nothing is culled in or lit), but still follows and draws.
TEST_F(CameraView, WithoutAFrustumTheCameraStillWorks) {
    physXWrapper.cooking->NxCloseCooking();
    const NxU32 actorsBefore = physXWrapper.scene->getNbActors();
    GeCamera bare(35.0f, ASPECT, 6.0f, 600.0f);
    EXPECT_EQ(bare.frustumActor, nullptr);
    EXPECT_EQ(bare.frustumShape, nullptr);
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore);
    bare.updateSelf();
    EXPECT_EQ(bare.distance, 6.0f);
    EXPECT_NEAR(bare.eyePosition.y, -6.0f * std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(bare.eyePosition.z, 6.0f * std::sin(0.3f), 1e-5f);
    bare.enter();
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    EXPECT_NEAR(transform(view, bare.eyePosition).magnitude(), 0.0f, 1e-4f);
}

}  // namespace
