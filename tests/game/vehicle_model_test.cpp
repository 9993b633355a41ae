// The vehicle made from a model as the start-up makes it: a dynamic tire
// becomes the vehicle with its wheel; a tire whose wheel shape the physics
// scene will not add (a static actor takes no wheel) gives no vehicle but one
// line naming the model, and the half-made vehicle gives its physics actor
// back, so that no vehicle without a wheel ever reaches an update.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/vehicle_model.h"
#include "physics/physx_wrapper.h"
#include "vehicle_world.h"

namespace {

class VehicleFromModel : public VehicleWorld {
protected:
    // vehicleFromModel with its console lines in `printed`.
    Character* build(GeActor* prototype) {
        testing::internal::CaptureStdout();
        Character* built = vehicleFromModel(prototype, "tire");
        std::fflush(stdout);
        printed = testing::internal::GetCapturedStdout();
        return built;
    }
    std::string printed;
};

constexpr const char* kNoWheel = "Error: model \"tire\" cannot be the vehicle: its wheel shape could not be made\n";

TEST_F(VehicleFromModel, ADynamicTireBecomesTheVehicleWithItsWheel) {
    GeActor* prototype = make("XCtire", false);
    ASSERT_NE(prototype, nullptr);
    vehicle = build(prototype);
    ASSERT_NE(vehicle, nullptr) << printed;
    EXPECT_NE(vehicle->wheel, nullptr);
    EXPECT_EQ(prototype->actor, nullptr) << "the vehicle took the prototype's actor";
    EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;
}

TEST_F(VehicleFromModel, ATireThatTakesNoWheelGivesNoVehicleButALine) {
    GeActor* prototype = make("XCtire", true);
    ASSERT_NE(prototype, nullptr);
    const NxU32 actors = physXWrapper.scene->getNbActors();
    EXPECT_EQ(build(prototype), nullptr);
    EXPECT_NE(printed.find(kNoWheel), std::string::npos) << printed;
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actors - 1) << "the half-made vehicle released its actor";
    EXPECT_EQ(prototype->actor, nullptr);
}

}  // namespace
