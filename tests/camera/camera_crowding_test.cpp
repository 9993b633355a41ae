// When a sphere crowds the camera's picture. A white sphere on the line of
// sight is drawn through the camera's own view at distances around where it
// comes to cover a quarter of the picture, and the pixels it covers decide
// what isTooNear should answer; a small sphere that reaches the near face is
// too near however little of the picture it covers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camera_fixture.h"  // GLEW, which must come before GLU

#include <GL/glu.h>

namespace {

class CameraCrowding : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        if (HasFatalFailure()) return;
        placeTarget(NxVec3(0, 0, 0));
        physicsStep();
        eye = cam->eyePosition;
        ahead = -eye;  // the view looks at the target, the origin
        ahead.normalize();
    }

    // The share of the picture a white sphere of the radius covers, seen
    // from the eye with its centre `away` ahead on the line of sight.
    double share(float radius, float away) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cam->enter();
        const NxVec3 c = centre(away);
        glTranslatef(c.x, c.y, c.z);
        glColor3f(1, 1, 1);
        GLUquadric* quadric = gluNewQuadric();
        gluSphere(quadric, radius, 128, 64);
        gluDeleteQuadric(quadric);
        const std::vector<uint8_t> rgba = readColor();
        long white = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) white += rgba[i] == 255;
        return static_cast<double>(white) / (WIDTH * HEIGHT);
    }

    NxVec3 centre(float away) const { return eye + ahead * away; }

    NxVec3 eye, ahead;
};

TEST_F(CameraCrowding, TooNearOnceTheSphereCoversAQuarterOfThePicture) {
    struct Case {
        float radius;
        float away;
    };
    // About the tire's size and the zoomed camera's reach, and a big sphere
    // far off: for radius r the quarter is reached about 4.97 r away.
    const Case cases[] = {
        {0.43f, 1.0f},  {0.43f, 1.8f},  {0.43f, 2.05f}, {0.43f, 2.2f},  {0.43f, 2.5f},
        {0.43f, 3.0f},  {0.43f, 6.0f},  {4.0f, 18.0f},  {4.0f, 21.0f},  {0.1f, 0.45f},
        {0.1f, 0.55f},
    };
    int each[2] = {0, 0};
    for (const Case& c : cases) {
        const double covered = share(c.radius, c.away);
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", " << c.away << " away: " << covered
                                        << " of the picture");
        // The outline's edge pixels are not worth a decision.
        if (covered > 0.24 && covered < 0.26) continue;
        const bool crowded = covered > 0.25;
        EXPECT_EQ(cam->isTooNear(centre(c.away), c.radius), crowded);
        ++each[crowded];
    }
    EXPECT_GE(each[0], 3) << "too few cases on the free side";
    EXPECT_GE(each[1], 3) << "too few cases on the crowded side";
}

// A sphere that reaches the near face would be drawn cut open, showing its
// inside, though it covers little of the picture.
TEST_F(CameraCrowding, TooNearOnceTheSphereReachesTheNearFace) {
    const float radius = 0.02f;
    // The near face lies 0.1 ahead; its corners about 0.113 from the eye.
    EXPECT_TRUE(cam->isTooNear(centre(0.11f), radius)) << "it reaches through the near face";
    EXPECT_TRUE(cam->isTooNear(centre(0.0f), radius)) << "it holds the eye";
    EXPECT_TRUE(cam->isTooNear(eye + NxVec3(0, 0, 0.12f), radius)) << "beside the eye, past a near corner";
    EXPECT_LT(share(radius, 0.2f), 0.25);
    EXPECT_FALSE(cam->isTooNear(centre(0.2f), radius));
}

}  // namespace
