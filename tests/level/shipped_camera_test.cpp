// The follow camera on the shipped level: with the tire resting on the floor
// in the open, against a side wall and in a corner, and the mouse pulled
// fully down or turned toward a wall, the eye stays inside the hall, above
// the floor and in front of every wall, in the frames drawn right after a
// step and in those drawn between a mouse turn and the next step.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/ge_camera.h"
#include "gl_test.h"
#include "shipped_game.h"

namespace {

namespace layout = leveltest::layout;

constexpr float kPi = 3.1415927f;
// The inner faces of the hall round the floor: the side walls and the floor's top.
constexpr float kWallX = 16.0f;
constexpr float kFloorZ = 0.0f;

// Where the view loaded by enter puts the eye: the inverse of the modelview
// matrix applied to the origin.
NxVec3 drawnEye() {
  camera->enter();
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const NxVec3 t(m[12], m[13], m[14]);
  // Eye = -R^T t, R the upper 3x3 (column-major: column c is m[4c..4c+2]).
  return NxVec3(-(m[0] * t.x + m[1] * t.y + m[2] * t.z), -(m[4] * t.x + m[5] * t.y + m[6] * t.z),
                -(m[8] * t.x + m[9] * t.y + m[10] * t.z));
}

// The pixels of a frame drawn through the camera that show nothing: the
// hall is closed all round, so each pixel should show some surface of it.
int voidPixels() {
  glViewport(0, 0, testgl::WIDTH, testgl::HEIGHT);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera->render();
  const std::vector<uint8_t> rgba = testgl::readColor();
  int count = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) count += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255;
  glClearColor(0, 0, 0, 0);
  return count;
}

struct SpotCase {
  const char* name;
  layout::Point tire;
  float yaw;     // the mouse's turn: 0 puts the eye south of the tire, π/2 east, -π/2 west
  float pitch;   // the mouse's vertical turn, from the starting 0.3
};

void PrintTo(const SpotCase& c, std::ostream* out) { *out << c.name; }

class ShippedCamera : public leveltest::ShippedGame, public ::testing::WithParamInterface<SpotCase> {
 protected:
  // Fails when the eye is outside the hall round the floor, or when a level
  // surface lies between the tire and the eye. Collects the step in flight,
  // so that the scene may be asked.
  void expectInsideTheHall(const NxVec3& eye, const char* frame) {
    settle();
    const NxVec3 target = camera->frustumActor->getGlobalPosition();
    std::printf("[ figures  ] %s, %s: tire (%.2f, %.2f, %.2f), eye (%.2f, %.2f, %.2f), distance %.2f\n",
                GetParam().name, frame, target.x, target.y, target.z, eye.x, eye.y, eye.z, camera->distance);
    EXPECT_GT(eye.z, kFloorZ) << frame << ": below the floor";
    EXPECT_GT(eye.x, -kWallX) << frame << ": beyond the west wall";
    EXPECT_LT(eye.x, kWallX) << frame << ": beyond the east wall";
    NxVec3 toEye = eye - target;
    const float length = toEye.normalize();
    NxRaycastHit hit;
    const NxShape* between = physXWrapper.scene->raycastClosestShape(NxRay(target, toEye), NX_STATIC_SHAPES, hit,
                                                                     1, length, 0xffffffff, nullptr, nullptr);
    EXPECT_EQ(between, nullptr) << frame << ": a surface " << hit.distance << " from the tire, the eye at "
                                << length;
  }
};

// The frames drawn right after the turn and after the next steps show the
// hall from inside, with no pixel left empty.
TEST_P(ShippedCamera, EyeStaysInsideTheHall) {
  const SpotCase& c = GetParam();
  placeTire(c.tire, {0, 1, 0});
  step(10);
  // Turned from the starting view between two steps, as the mouse does.
  GeCamera::rotate(c.yaw, c.pitch);
  expectInsideTheHall(drawnEye(), "right after the turn");
  EXPECT_EQ(voidPixels(), 0) << "right after the turn";
  step(2);
  expectInsideTheHall(camera->eyePosition, "after a step");
  expectInsideTheHall(drawnEye(), "drawn after a step");
  EXPECT_EQ(voidPixels(), 0) << "after a step";
}

const SpotCase SPOTS[] = {
    {"StartLowestPitch", layout::kStart, 0.0f, -10.0f},
    {"StartLowestPitchFacingNorth", layout::kStart, kPi, -10.0f},
    {"StartLookingSlightlyUp", layout::kStart, 0.0f, -0.4f},
    {"StartLookingUp", layout::kStart, 0.0f, -0.5f},
    {"OneFromTheWestWallLookingAtIt", {-15.0, -1.5, 0.45}, -kPi / 2, 0.0f},
    {"OneFromTheWestWallLowestPitch", {-15.0, -1.5, 0.45}, -kPi / 2, -10.0f},
    {"PointSevenFromTheEastWall", {15.3, -1.5, 0.45}, kPi / 2, 0.0f},
    {"PointSevenFromTheEastWallFromAbove", {15.3, -1.5, 0.45}, kPi / 2, 0.6f},
    {"EastWallOblique", {15.3, -1.5, 0.45}, kPi / 4, -0.2f},
    {"BehindTheCornerBlock", {-12.5, -6.5, 0.45}, -kPi / 4, 0.0f},
    {"SouthEastCornerLowestPitch", {15.0, -9.0, 0.45}, kPi / 4, -10.0f},
};

INSTANTIATE_TEST_SUITE_P(Spots, ShippedCamera, ::testing::ValuesIn(SPOTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
