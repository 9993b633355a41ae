#include "camera_fixture.h"

#include <cmath>

#include "physics_test.h"
#include "platform/glfw/glfw2.h"

void CameraTest::SetUp() {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    glMatrixMode(GL_TEXTURE);   // the camera must leave modelview current
    ASSERT_TRUE(testphysics::start());
    glfw2::setMouseWheel(17);   // the constructor starts the wheel at zero
    cam = new GeCamera(35.0f, ASPECT, 6.0f, 600.0f);
    camera = cam;
    mouseCamera = cam;
}

void CameraTest::TearDown() {
    delete cam;
    camera = nullptr;
    mouseCamera = nullptr;
    testphysics::stop();
    glfw2::setMouseWheel(0);
    GlTest::TearDown();
}

void CameraTest::placeTarget(const NxVec3& position) {
    cam->frustumActor->setGlobalPosition(position);
}

void CameraTest::physicsStep() {
    cam->update();
    testphysics::step();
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

NxVec3 CameraTest::drawnEye(GeCamera& c) {
    c.enter();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The eye goes to the origin: it is -R^T t, with R the matrix's rotation
    // (column j in m[4j..4j+2]) and t its translation.
    const NxVec3 t(m[12], m[13], m[14]);
    return NxVec3(-(m[0] * t.x + m[1] * t.y + m[2] * t.z), -(m[4] * t.x + m[5] * t.y + m[6] * t.z),
                  -(m[8] * t.x + m[9] * t.y + m[10] * t.z));
}
