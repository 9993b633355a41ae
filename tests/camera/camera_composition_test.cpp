// The view as a whole: the gravity orientation composed with pitch and yaw,
// checked against matrices built here from the three angles alone; which of
// the two camera pointers each static turn acts on; and the pose the first
// frame is drawn with, before any physics step.
#include <cmath>

#include "camera_fixture.h"

namespace {

using CameraComposition = CameraTest;

struct Matrix3 {
    double m[3][3];
    NxVec3 operator*(const NxVec3& v) const {
        return NxVec3(static_cast<float>(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z),
                      static_cast<float>(m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z),
                      static_cast<float>(m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z));
    }
    Matrix3 operator*(const Matrix3& o) const {
        Matrix3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
    Matrix3 transposed() const {
        Matrix3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
        return r;
    }
};

// Right-handed turn by angle about a unit axis (what glRotate applies).
Matrix3 turn(double angle, double x, double y, double z) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// The rotation the view applies to world directions: pitch about X, after
// yaw about -Z, after the gravity orientation (given as angle and axis).
Matrix3 viewRotation(double pitch, double yaw, double orientationAngle, const NxVec3& axis) {
    return turn(pitch, 1, 0, 0) * turn(yaw, 0, 0, -1) * turn(orientationAngle, axis.x, axis.y, axis.z);
}

NxVec3 transform(const float* m, const NxVec3& p) {
    return NxVec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

void expectNear(const NxVec3& actual, const NxVec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 2e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 2e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 2e-4f) << what;
}

TEST_F(CameraComposition, GravityTurnComposesWithPitchAndYaw) {
    const NxVec3 target(2, -1, 3);
    const float orientationAngle = 0.7f;
    NxVec3 axis(0.3f, -0.5f, 0.8f);
    axis.normalize();
    NxQuat q;
    q.fromAngleAxisFast(orientationAngle, axis);
    GeCamera::turnOrientation(q);
    placeTarget(target);
    for (int i = 0; i < 16; ++i) cam->updateSelf();
    GeCamera::rotate(1.1f, 0.25f);
    cam->updateSelf();

    // Pre-view space: the eye on -Y at the distance, looking at the origin.
    const Matrix3 v = viewRotation(cam->pitch, cam->yaw, orientationAngle, axis);
    const NxVec3 eye = target + v.transposed() * NxVec3(0, -cam->distance, 0);
    expectNear(cam->eyePosition, eye, "the eye of the update");

    cam->enter();
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    // gluLookAt from (0, -d, 0) toward the origin, +Z up: (x, y, z) -> (x, z, -(y + d)).
    for (const NxVec3& p : {target, eye, NxVec3(5, 7, -2), NxVec3(-3, 0, 9)}) {
        const NxVec3 r = v * (p - target);
        expectNear(transform(view, p), NxVec3(r.x, r.z, -(r.y + cam->distance)), "the view of enter");
    }
}

// The first frame is drawn before any physics step: the constructor's own
// update has already posed the eye and turned the frustum with it.
TEST_F(CameraComposition, FirstFrameUsesTheConstructorsPose) {
    GeCamera fresh(35.0f, ASPECT, 6.0f, 600.0f);
    const NxVec3 eye(0, -6 * std::cos(0.3f), 6 * std::sin(0.3f));
    expectNear(fresh.eyePosition, eye, "eye behind and above the origin");
    const NxMat34 frustum = fresh.frustumShape->getGlobalPose();
    expectNear(frustum.t, eye, "the frustum's apex at the eye");
    NxVec3 forward = -eye;
    forward.normalize();
    expectNear(frustum.M * NxVec3(0, 0, -1), forward, "the frustum looks at the target");
    fresh.enter();
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    expectNear(transform(view, eye), NxVec3(0, 0, 0), "the view from that eye");
}

// The mouse turns `mouseCamera`; steering and gravity turn `camera`.
TEST_F(CameraComposition, EachTurnActsOnItsOwnCamera) {
    GeCamera other(35.0f, ASPECT, 6.0f, 600.0f);
    mouseCamera = &other;
    GeCamera::rotate(0.4f, 0.1f);
    EXPECT_FLOAT_EQ(other.yaw, 0.4f);
    EXPECT_FLOAT_EQ(other.pitch, 0.4f);
    EXPECT_EQ(cam->yaw, 0.0f);
    EXPECT_EQ(cam->pitch, 0.3f);

    GeCamera::followSteerAngle(1.0f);
    EXPECT_EQ(cam->yawInterpolator->target, 1.0f);
    EXPECT_EQ(other.yawInterpolator->target, 0.4f);

    NxQuat q;
    q.fromAngleAxisFast(0.5f, NxVec3(1, 0, 0));
    GeCamera::turnOrientation(q);
    EXPECT_NEAR(cam->orientationInterpolator->target.x, q.x, 1e-6f);
    EXPECT_EQ(other.orientationInterpolator->target.x, 0.0f);
    mouseCamera = cam;
}

}  // namespace
