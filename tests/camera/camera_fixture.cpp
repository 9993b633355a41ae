#include "camera_fixture.h"

#include <cmath>
#include <cstdio>

#include "platform/glfw/glfw2.h"

GLFWwindow* CameraTest::window = nullptr;

// One window for the whole program, never closed: closing the last context
// unloads Mesa's driver, after which the leak checker can no longer name its
// lasting allocations.
void CameraTest::SetUpTestSuite() {
    if (window != nullptr) return;
    ASSERT_TRUE(glfwInit()) << "needs an X display";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window = glfwCreateWindow(WIDTH, HEIGHT, "Kuvo camera test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
}

void CameraTest::SetUp() {
    ASSERT_NE(window, nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);   // the camera must leave modelview current
    testing::internal::CaptureStdout();
    const bool started = physXWrapper.init();
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    glfw2::setMouseWheel(17);   // the constructor starts the wheel at zero
    cam = new GeCamera(35.0f, ASPECT, 6.0f, 600.0f);
    camera = cam;
    mouseCamera = cam;
}

void CameraTest::TearDown() {
    delete cam;
    camera = nullptr;
    mouseCamera = nullptr;
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    glfw2::setMouseWheel(0);
}

void CameraTest::placeTarget(const NxVec3& position) {
    cam->frustumActor->setGlobalPosition(position);
}

void CameraTest::physicsStep() {
    cam->update();
    physXWrapper.scene->simulate(0.02f);
    physXWrapper.scene->flushStream();
    physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

NxActor* CameraTest::staticBox(const NxVec3& centre, const NxVec3& half, NxCollisionGroup shapeGroup) {
    NxBoxShapeDesc box;
    box.dimensions = half;
    box.group = shapeGroup;
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    desc.globalPose.t = centre;
    NxActor* actor = physXWrapper.scene->createActor(desc);
    EXPECT_NE(actor, nullptr);
    return actor;
}

// Worked out from the camera's angles alone: behind the target (-Y) at yaw 0,
// carried counter-clockwise by yaw and raised by pitch (no gravity turn).
NxVec3 CameraTest::eyeDirection(const GeCamera& c) {
    const double p = c.pitch, y = c.yaw;
    return NxVec3(static_cast<float>(std::cos(p) * std::sin(y)),
                  static_cast<float>(-std::cos(p) * std::cos(y)), static_cast<float>(std::sin(p)));
}
