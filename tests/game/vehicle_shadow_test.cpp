// The tire's shadow volume follows the tire. Seen from straight above, with a
// light over a floor, the stencil the vehicle's shadow pass leaves after the
// tire has moved and turned is the one a mesh that never cast a shadow
// leaves at the tire's new pose, and it lies under the tire there, not where
// the tire cast its first shadow.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/light.h"
#include "engine/mesh_geometry.h"
#include "shadow_stencil.h"
#include "view_from_above.h"
#include "vehicle_world.h"

namespace {

// Deep enough that the volumes' far ends, 300 units out, are not clipped.
constexpr testgl::ViewFromAbove kView{6, 0, 0, 1000};
const NxVec3 kLight(0, 0, 10);

class VehicleShadow : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        nextLightId = GL_LIGHT0;
        light = std::make_unique<Light>();
        light->setPosition(kLight.x, kLight.y, kLight.z);
        ASSERT_TRUE(light->valid);
        ASSERT_NE(makeVehicle(NxVec3(0, 0, 2)), nullptr);
    }
    void TearDown() override {
        light.reset();
        VehicleWorld::TearDown();
    }

    // Puts the vehicle's actor at pose with the wheel steered by steer, and
    // lets the vehicle's update work out its drawing matrix (no key held).
    void place(const NxVec3& position, float heading, float steer) {
        NxMat34 pose;
        pose.M.rotZ(heading);
        pose.t = position;
        vehicle->actor->setGlobalPose(pose);
        vehicle->wheel->setSteerAngle(steer);
        vehicle->update();
    }

    // The stencil left by castVolume over a floor at z = 0, in the frame's
    // stencil state, looking straight down.
    static std::vector<uint8_t> stencilOf(const std::function<void()>& castVolume) {
        kView.apply();
        return testgl::stencilOverFloor(20, 20, castVolume);
    }

    // The stencil at a point of the floor.
    static uint8_t at(const std::vector<uint8_t>& stencil, const NxVec3& floorPoint) {
        return stencil[kView.pixelIndex(floorPoint.x, floorPoint.y)];
    }

    // Where the light throws a point onto the floor.
    static NxVec3 onFloor(const NxVec3& point) {
        const float t = kLight.z / (kLight.z - point.z);
        return kLight + (point - kLight) * t;
    }

    std::unique_ptr<Light> light;
};

TEST_F(VehicleShadow, TheShadowFollowsTheTireThatMovedAndTurned) {
    const NxVec3 first(-3, 0, 2), second(4, 1, 2);
    place(first, 0, 0);
    const std::vector<uint8_t> before = stencilOf([&] { vehicle->renderShadowVolume(light.get()); });
    EXPECT_NE(at(before, onFloor(first)), 0) << "the first shadow, under the tire";

    place(second, 1.2f, 0.5f);
    ASSERT_FLOAT_EQ(vehicle->glMatrix[12], second.x) << "the drawing matrix followed the tire";
    const std::vector<uint8_t> after = stencilOf([&] { vehicle->renderShadowVolume(light.get()); });
    EXPECT_NE(at(after, onFloor(second)), 0) << "under the tire where it is now";
    EXPECT_EQ(at(after, onFloor(first)), 0) << "nothing left where it was";

    // The same mesh with caches of its own, never cast before, at the
    // tire's present drawing matrix: the volume the tire must cast now.
    MeshGeometry fresh(*vehicle->geometry);
    const std::vector<uint8_t> expected = stencilOf([&] { fresh.drawShadowVolume(vehicle->glMatrix, light.get()); });
    size_t shadowed = 0, differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        shadowed += expected[i] != 0;
        differing += (expected[i] != 0) != (after[i] != 0);
    }
    EXPECT_GT(shadowed, 1000u);
    EXPECT_EQ(differing, 0u) << "of " << shadowed << " shadowed pixels";
}

}  // namespace
