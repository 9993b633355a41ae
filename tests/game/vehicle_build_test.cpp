// Building the vehicle from the tire model: what it takes over from the
// prototype, the wheel and materials it adds, its state before the first
// update, what its destruction releases, and the check that refuses a model
// the vehicle cannot be built from.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../engine/mesh_fixtures.h"
#include "game/vehicle_model.h"
#include "physics/physx_wrapper.h"
#include "vehicle_world.h"

namespace {

using VehicleBuild = VehicleWorld;

TEST_F(VehicleBuild, TakesOverThePrototypesActorAndAddsTheWheel) {
    GeActor* prototype = make("XCtire", false);
    ASSERT_NE(prototype, nullptr);
    NxActor* actor = prototype->actor;
    const NxMat33 hullOrientation = actor->getShapes()[1]->getLocalOrientation();
    actor->setGlobalPosition(NxVec3(3, 4, 5));
    const NxU32 materials = physXWrapper.scene->getNbMaterials();

    vehicle = new Character(*prototype);
    character = vehicle;
    EXPECT_EQ(prototype->actor, nullptr);
    ASSERT_EQ(vehicle->actor, actor);
    EXPECT_EQ(actor->userData, static_cast<GeActor*>(vehicle));
    EXPECT_EQ(actor->getGroup(), 1);
    EXPECT_TRUE(vehicle->tag.empty());

    // Before the first update: following, no jump, no gravity change, and
    // drawn at the identity.
    EXPECT_EQ(vehicle->followSteer, 1);
    EXPECT_EQ(vehicle->jumpedThisStep, 0);
    EXPECT_EQ(vehicle->jumpRequested, 0);
    EXPECT_EQ(vehicle->gravityChangePending, 0);
    EXPECT_EQ(vehicle->rollAngle, 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vehicle->glMatrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    // The body: at the origin, rotation frozen, no angular speed limit.
    EXPECT_EQ(actor->getGlobalPosition(), NxVec3(0, 0, 0));
    EXPECT_TRUE(actor->readBodyFlag(NX_BF_FROZEN_ROT));
    EXPECT_FLOAT_EQ(actor->getMaxAngularVelocity(), 0.0f);
    EXPECT_FLOAT_EQ(actor->getAngularDamping(), 0.5f);

    // Two materials, bouncy and frictionless; the wheel's ignores friction.
    EXPECT_EQ(physXWrapper.scene->getNbMaterials(), materials + 2);
    for (NxMaterial* m : {vehicle->bodyMaterial, vehicle->wheelMaterial}) {
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->getRestitution(), 1.0f);
        EXPECT_FLOAT_EQ(m->getStaticFriction(), 0.0f);
        EXPECT_FLOAT_EQ(m->getDynamicFriction(), 0.0f);
        EXPECT_EQ(m->getFrictionCombineMode(), NX_CM_AVERAGE);
        EXPECT_EQ(m->getRestitutionCombineMode(), NX_CM_AVERAGE);
    }
    EXPECT_EQ(vehicle->bodyMaterial->getFlags(), 0u);
    EXPECT_EQ(vehicle->wheelMaterial->getFlags(), NxU32(NX_MF_DISABLE_FRICTION));

    // The visual shape is the hull, in the body's material.
    ASSERT_EQ(actor->getNbShapes(), 3u);
    EXPECT_EQ(vehicle->visualShape, actor->getShapes()[1]);
    EXPECT_EQ(vehicle->visualShape->getMaterial(), vehicle->bodyMaterial->getMaterialIndex());
    for (int r = 0; r < 3; ++r) EXPECT_EQ(vehicle->visualShapeOrientation.getRow(r), hullOrientation.getRow(r));

    // The wheel: as wide as the bounding sphere, no suspension, its ray down the body's −Z.
    NxWheelShape* wheel = vehicle->wheel;
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel, actor->getShapes()[2]->isWheel());
    EXPECT_FLOAT_EQ(wheel->getRadius(), actor->getShapes()[0]->isSphere()->getRadius());
    EXPECT_NEAR(wheel->getRadius(), kWheelRadius, 1e-5f);
    EXPECT_EQ(wheel->getSuspensionTravel(), 0.0f);
    EXPECT_EQ(wheel->getSuspension().spring, 0.0f);
    EXPECT_EQ(wheel->getSuspension().damper, 0.0f);
    EXPECT_FLOAT_EQ(wheel->getInverseWheelMass(), 0.1f);
    EXPECT_EQ(wheel->getMaterial(), vehicle->wheelMaterial->getMaterialIndex());
    EXPECT_EQ(wheel->getLocalOrientation().getColumn(1), NxVec3(0, 0, 1));
    EXPECT_EQ(wheel->getLocalOrientation().getColumn(0), NxVec3(1, 0, 0));
    EXPECT_EQ(wheel->getLocalPosition(), NxVec3(0, 0, 0));
    EXPECT_EQ(wheel->getMotorTorque(), 0.0f);
    EXPECT_EQ(wheel->getBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel->getSteerAngle(), 0.0f);
    const NxTireFunctionDesc tire = wheel->getLongitudalTireForceFunction();
    EXPECT_FLOAT_EQ(tire.extremumValue, 0.02f);
    EXPECT_FLOAT_EQ(tire.stiffnessFactor, 1000000.0f);
}

TEST_F(VehicleBuild, DestructionReleasesTheActorAndBothMaterialsOnce) {
    const NxU32 actors = physXWrapper.scene->getNbActors();
    const NxU32 materials = physXWrapper.scene->getNbMaterials();
    GeActor* prototype = make("XCtire", false);
    ASSERT_NE(prototype, nullptr);
    vehicle = new Character(*prototype);
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actors + 1);
    EXPECT_EQ(physXWrapper.scene->getNbMaterials(), materials + 2);

    testing::internal::CaptureStdout();
    delete vehicle;
    vehicle = nullptr;
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the physics layer complained";
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actors);
    EXPECT_EQ(physXWrapper.scene->getNbMaterials(), materials);
}

// A model whose actor was made directly, with a box as its first shape.
GeActor* boxFirstModel() {
    NxBoxShapeDesc box;
    NxSphereShapeDesc sphere;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes = {&box, &sphere};
    desc.body = &body;
    desc.density = 1;
    NxActor* actor = physXWrapper.scene->createActor(desc);
    EXPECT_NE(actor, nullptr);
    auto* model = new GeActor(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)), actor);
    actor->userData = model;
    return model;
}

TEST_F(VehicleBuild, ModelsWithoutASphereAndASecondShapeAreRefusedWithOneLine) {
    GeActor* boxFirst = boxFirstModel();
    struct Case {
        const char* what;
        GeActor* model;
        bool usable;
        const char* reason;  // a part of the line printed
    } cases[] = {
        {"the tire", make("XCtire", false), true, ""},
        {"no second shape", make("XNtire", false), false, "no second shape"},
        {"a box first", boxFirst, false, "first shape is not a sphere"},
        {"no model at all", nullptr, false, "tire"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const bool usable = canBecomeVehicle(c.model, "tire");
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(usable, c.usable) << c.what;
        if (c.usable) {
            EXPECT_EQ(printed, "") << c.what;
            continue;
        }
        EXPECT_NE(printed.find("\"tire\""), std::string::npos) << c.what << ": " << printed;
        EXPECT_NE(printed.find(c.reason), std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << c.what << ": one line";
    }
    delete boxFirst;
}

}  // namespace
