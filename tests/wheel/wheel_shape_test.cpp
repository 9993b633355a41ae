// The wheel shape as a shape of the layer: its description, its tire curve,
// the ground it finds and the ground it ignores, what it does to a dynamic
// ground, changes while the scene simulates, releases, the debug view and
// determinism.

#include "wheel_rig.h"

namespace {

using WheelShape = WheelWorld;

// Pins every default of a fresh descriptor. The loop checks both tire force functions against one
// set of values, so changing either function's default fails the test. The default shape flags are
// visualization plus two-way cloth and soft body coupling, and a mass of −1 beside a density of 1
// leaves the mass to the density.
TEST(WheelDesc, DefaultsAreTheGameTable) {
    NxWheelShapeDesc d;
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(d.getType(), NX_SHAPE_WHEEL);
    EXPECT_EQ(d.shapeFlags, NxU32(NX_SF_VISUALIZATION | NX_SF_CLOTH_TWOWAY | NX_SF_SOFTBODY_TWOWAY));
    EXPECT_EQ(d.suspension.spring, 0.0f);
    EXPECT_EQ(d.suspension.damper, 0.0f);
    EXPECT_EQ(d.suspension.targetValue, 0.0f);
    for (const NxTireFunctionDesc* f : {&d.longitudalTireForceFunction, &d.lateralTireForceFunction}) {
        EXPECT_EQ(f->extremumSlip, 1.0f);
        EXPECT_EQ(f->extremumValue, 0.02f);
        EXPECT_EQ(f->asymptoteSlip, 2.0f);
        EXPECT_EQ(f->asymptoteValue, 0.01f);
        EXPECT_EQ(f->stiffnessFactor, 1000000.0f);
    }
    EXPECT_EQ(d.wheelFlags, 0u);
    EXPECT_EQ(d.motorTorque, 0.0f);
    EXPECT_EQ(d.brakeTorque, 0.0f);
    EXPECT_EQ(d.steerAngle, 0.0f);
    EXPECT_EQ(d.wheelContactModify, nullptr);
    EXPECT_EQ(d.group, 0);
    EXPECT_EQ(d.density, 1.0f);
    EXPECT_EQ(d.mass, -1.0f);
}

// Each case starts from a fresh, valid default descriptor and spoils exactly one field, so a true
// from isValid points at that one field. The case name is streamed into the failure message. The
// NaN is passed in as an argument because the lambdas capture nothing, which is what lets them
// convert to the plain function pointer in Case.
TEST(WheelDesc, InvalidValuesAreRefused) {
    const NxReal nan = std::nanf("");
    struct Case {
        const char* name;
        void (*spoil)(NxWheelShapeDesc&, NxReal nan);
    };
    const Case cases[] = {
        {"zero radius", [](NxWheelShapeDesc& d, NxReal) { d.radius = 0; }},
        {"radius not a number", [](NxWheelShapeDesc& d, NxReal n) { d.radius = n; }},
        {"negative travel", [](NxWheelShapeDesc& d, NxReal) { d.suspensionTravel = -0.1f; }},
        {"negative spring", [](NxWheelShapeDesc& d, NxReal) { d.suspension.spring = -1; }},
        {"target above one", [](NxWheelShapeDesc& d, NxReal) { d.suspension.targetValue = 1.5f; }},
        {"zero inverse wheel mass", [](NxWheelShapeDesc& d, NxReal) { d.inverseWheelMass = 0; }},
        {"infinite inverse wheel mass", [](NxWheelShapeDesc& d, NxReal) { d.inverseWheelMass = INFINITY; }},
        {"asymptote before extremum", [](NxWheelShapeDesc& d, NxReal) { d.lateralTireForceFunction.asymptoteSlip = 0.5f; }},
        {"zero extremum slip", [](NxWheelShapeDesc& d, NxReal) { d.longitudalTireForceFunction.extremumSlip = 0; }},
        {"negative stiffness", [](NxWheelShapeDesc& d, NxReal) { d.longitudalTireForceFunction.stiffnessFactor = -1; }},
        {"negative brake", [](NxWheelShapeDesc& d, NxReal) { d.brakeTorque = -1; }},
        {"motor not a number", [](NxWheelShapeDesc& d, NxReal n) { d.motorTorque = n; }},
        {"steer not a number", [](NxWheelShapeDesc& d, NxReal n) { d.steerAngle = n; }},
        {"contact modify callback", [](NxWheelShapeDesc& d, NxReal) {
             // Any non-null callback makes the descriptor invalid. The pointer is only compared,
             // never called, so any non-null address serves.
             d.wheelContactModify = reinterpret_cast<NxUserWheelContactModify*>(&d);
         }},
        {"scaled pose", [](NxWheelShapeDesc& d, NxReal) { d.localPose.M.M[0][0] = 2; }},
    };
    for (const Case& c : cases) {
        NxWheelShapeDesc d;
        c.spoil(d, nan);
        EXPECT_FALSE(d.isValid()) << c.name;
    }
}

// With stiffnessFactor 1 the raw curve shows through: extremum (1, 0.02), asymptote (2, 0.01).
// Slip 1.5, halfway between them, gives 0.015, halfway between their values. Past slip 2 the value
// stays at 0.01.
TEST(WheelDesc, TireCurveRisesToTheExtremumFallsToTheAsymptoteAndStaysFlat) {
    NxTireFunctionDesc f;
    f.stiffnessFactor = 1;
    EXPECT_EQ(f.hermiteEval(0), 0.0f);
    EXPECT_FLOAT_EQ(f.hermiteEval(1.0f), 0.02f);
    EXPECT_FLOAT_EQ(f.hermiteEval(-1.0f), 0.02f) << "symmetric in the slip's sign";
    EXPECT_FLOAT_EQ(f.hermiteEval(1.5f), 0.015f);
    EXPECT_FLOAT_EQ(f.hermiteEval(2.0f), 0.01f);
    EXPECT_FLOAT_EQ(f.hermiteEval(50.0f), 0.01f);
    // Rising and flat at the extremum, falling and flat at the asymptote.
    NxReal previous = 0;
    // Each sample must exceed the one before it, so the curve rises strictly from 0 up to the
    // extremum slip. s accumulates in float, so the last sample may fall just short of 1.0.
    for (NxReal s = 0.05f; s <= 1.0f; s += 0.05f) {
        EXPECT_GT(f.hermiteEval(s), previous) << s;
        previous = f.hermiteEval(s);
    }
    // Within 0.001 of each end the value matches to 1e-7, so the slope there is zero. A straight
    // ramp from (0, 0) to (1, 0.02) would be 2e-5 off at 0.999.
    EXPECT_NEAR(f.hermiteEval(0.999f), 0.02f, 1e-7f);
    EXPECT_NEAR(f.hermiteEval(1.001f), 0.02f, 1e-7f);
    EXPECT_NEAR(f.hermiteEval(1.999f), 0.01f, 1e-7f);
    for (NxReal s = 1.05f; s < 2.0f; s += 0.05f) EXPECT_LT(f.hermiteEval(s), f.hermiteEval(s - 0.05f)) << s;
    // The factor scales the whole curve: 0.02 × 1,000,000 = 20000.
    f.stiffnessFactor = 1000000;
    EXPECT_FLOAT_EQ(f.hermiteEval(1.0f), 20000.0f);
}

// Both routes to a wheel on a static actor are refused, createShape and createActor, and each
// refusal logs one error, hence the count of two.
TEST_F(WheelShape, NeedsADynamicActor) {
    NxActor* ground = floor();
    NxWheelShapeDesc wheelDesc;
    EXPECT_EQ(ground->createShape(wheelDesc), nullptr);
    NxActorDesc actor;
    actor.shapes.push_back(&wheelDesc);
    EXPECT_STREQ(actor.validityProblem(), "a wheel shape needs a dynamic actor");
    EXPECT_EQ(scene->createActor(actor), nullptr);
    EXPECT_EQ(output.errors.size(), 2u);

    // On a body, beside a shape with volume, it carries no mass of its own.
    NxSphereShapeDesc sphere;
    sphere.radius = 0.5f;
    NxBodyDesc body;
    actor.shapes.push_back(&sphere);
    actor.body = &body;
    actor.density = 1;
    actor.globalPose.t = NxVec3(0, 0, 3);
    EXPECT_TRUE(actor.isValid());
    NxActor* a = scene->createActor(actor);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getShapes()[0]->isWheel(), nullptr);
    // The mass comes from the sphere alone: density 1 × 4/3·π·0.5³ ≈ 0.524, with 0.125 = 0.5³. The
    // wheel adds nothing.
    EXPECT_NEAR(a->getMass(), 4.0f / 3.0f * 3.14159265f * 0.125f, 1e-4f);
}

TEST_F(WheelShape, ContactHoldsTheCentreOneRadiusUpAndReportsTheGround) {
    NxActor* ground = floor();
    buildTire(NxVec3(0, 0, 2));
    NxWheelContactData data;
    // Preloaded so that the zero checked below proves getContact clears the data even when it
    // returns null.
    data.contactForce = 123;
    EXPECT_EQ(wheel->getContact(data), nullptr) << "nothing before the first step";
    EXPECT_EQ(data.contactForce, 0.0f) << "the data is cleared";
    // Two steps are too few for a fall from z = 2 to reach the floor. Sixty are enough to settle
    // at one radius.
    steps(2);
    EXPECT_EQ(wheel->getContact(data), nullptr) << "in the air";
    steps(60);
    ASSERT_EQ(wheel->getContact(data), ground->getShapes()[0]);
    EXPECT_NEAR(tire->getGlobalPosition().z, kRadius, 0.01f);
    EXPECT_NEAR(data.contactPoint.z, 0.0f, 1e-3f);
    EXPECT_NEAR(data.contactPoint.x, tire->getGlobalPosition().x, 1e-3f);
    EXPECT_NEAR(data.contactNormal.z, 1.0f, 1e-4f);
    // contactPosition equals the centre's height here because the contact point lies at z = 0.
    EXPECT_NEAR(data.contactPosition, tire->getGlobalPosition().z, 1e-3f);
    // The weight uses the gravity of 20 that these tests assume throughout.
    EXPECT_NEAR(data.contactForce, tire->getMass() * 20.0f, 0.1f * tire->getMass() * 20.0f) << "carries the weight";
    EXPECT_EQ(data.otherShapeMaterialIndex, ground->getShapes()[0]->getMaterial());
    // Wheel frame: the forward is the actor's −Y, the axle its X.
    EXPECT_NEAR(data.longitudalDirection.y, -1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(data.lateralDirection.x), 1.0f, 1e-4f);
    // Tolerance 0: the radius must come back exactly as built.
    EXPECT_NEAR(wheel->getRadius(), kRadius, 0.0f);
    EXPECT_NEAR(wheel->getGlobalPosition().z, tire->getGlobalPosition().z, 1e-6f);
    EXPECT_NEAR(wheel->getGlobalOrientation().getColumn(1).z, 1.0f, 1e-6f) << "its Y is the actor's up";
    EXPECT_TRUE(output.errors.empty());
}

TEST_F(WheelShape, SuspensionSpringCarriesTheLoadWithinItsTravel) {
    floor();
    NxSphereShapeDesc ball;
    ball.radius = 0.2f;
    ball.group = 1;  // touches nothing: only the wheel holds it up
    NxWheelShapeDesc w;
    w.localPose.M = NxMat33(NxVec3(1, 0, 0), NxVec3(0, 0, -1), NxVec3(0, 1, 0));  // its −Y points down
    w.radius = 0.5f;
    w.suspensionTravel = 0.5f;
    w.suspension.spring = 400;
    w.suspension.damper = 30;
    w.suspension.targetValue = 0.1f;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes = {&ball, &w};
    desc.body = &body;
    desc.density = 50;  // 1.68: the spring gives way by 0.08
    desc.globalPose.t = NxVec3(0, 0, 1.2f);
    NxActor* a = scene->createActor(desc);
    ASSERT_NE(a, nullptr);
    // Frozen rotation keeps the actor from tipping, so the wheel's ray stays vertical and the
    // spring takes the whole load.
    a->raiseBodyFlag(NX_BF_FROZEN_ROT);
    plainSteps(150);
    // At rest the spring holds the weight: compression − target = m·g / spring.
    const NxReal compression = a->getMass() * 20 / 400 + 0.1f * 0.5f;
    EXPECT_NEAR(a->getGlobalPosition().z, 1.0f - compression, 0.01f);
    NxWheelContactData data;
    ASSERT_NE(a->getShapes()[1]->isWheel()->getContact(data), nullptr);
    EXPECT_NEAR(data.contactForce, a->getMass() * 20, 0.05f * a->getMass() * 20);
    EXPECT_NEAR(a->getLinearVelocity().magnitude(), 0.0f, 0.01f);
}

TEST_F(WheelShape, IgnoresGroundItMayNotCollideWithAndSensors) {
    // A floor in shape group 3, which the wheel's group 0 does not collide
    // with, and a trigger slab above it: the tire falls through both.
    scene->setGroupCollisionFlag(0, 3, false);
    NxMat34 pose;
    pose.t = NxVec3(0, 0, -0.5f);
    // The last argument puts the floor's shape in group 3, whose collisions with group 0 were just
    // switched off.
    staticBox(NxVec3(20, 20, 0.5f), pose, 3);
    NxBoxShapeDesc slab;
    slab.dimensions = NxVec3(20, 20, 0.5f);
    // The slab spans z from −3.5 to −2.5. A tire below −5 has passed through both it and the
    // floor.
    slab.shapeFlags |= NX_TRIGGER_ENABLE;
    NxActorDesc trigger;
    trigger.shapes.push_back(&slab);
    trigger.globalPose.t = NxVec3(0, 0, -3);
    ASSERT_NE(scene->createActor(trigger), nullptr);
    buildTire(NxVec3(0, 0, kRadius));
    steps(50);
    NxWheelContactData data;
    EXPECT_EQ(wheel->getContact(data), nullptr);
    EXPECT_LT(tire->getGlobalPosition().z, -5.0f);
}

TEST_F(WheelShape, DrivingOffAFreePlatePushesThePlateBack) {
    // A light plate on a frictionless floor: the tire's push on it is the
    // plate's push on the tire, so the two move apart.
    floor();
    NxMaterialDesc slippery;
    slippery.flags = NX_MF_DISABLE_FRICTION;
    NxMaterial* ice = scene->createMaterial(slippery);
    NxBoxShapeDesc plate;
    plate.dimensions = NxVec3(5, 20, 0.1f);
    plate.materialIndex = ice->getMaterialIndex();
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes.push_back(&plate);
    desc.body = &body;
    desc.density = 1;
    desc.globalPose.t = NxVec3(0, 0, 0.1f);
    NxActor* board = scene->createActor(desc);
    ASSERT_NE(board, nullptr);
    // The plate's top is at 0.2 (centre 0.1 plus half thickness 0.1), so the tire starts resting
    // on it.
    buildTire(NxVec3(0, 0, 0.2f + kRadius));
    steps(10);
    NxWheelContactData data;
    // data is filled here, before driving, so the force checked at the end is the settled load.
    ASSERT_EQ(wheel->getContact(data), board->getShapes()[0]);
    const NxReal boardStart = board->getGlobalPosition().y, tireStart = tire->getGlobalPosition().y;
    steps(25, Pedal::Forward);
    const NxReal tireMoved = tire->getGlobalPosition().y - tireStart;
    const NxReal boardMoved = board->getGlobalPosition().y - boardStart;
    EXPECT_GT(tireMoved, 0.3f);
    // Motion opposite to the tire shows that the wheel applies the reaction force to a dynamic
    // ground.
    EXPECT_LT(boardMoved, -0.01f) << "the plate is pushed back";
    EXPECT_NEAR(data.contactForce, (tire->getMass()) * 20.0f, 0.2f * tire->getMass() * 20.0f);
}

TEST_F(WheelShape, ReleasedGroundIsForgotten) {
    floor();
    NxActor* box = staticBox(NxVec3(2, 2, 0.5f), [] {
        NxMat34 p;
        p.t = NxVec3(0, 0, 1.5f);
        return p;
    }());
    // The box's top is at 2 (centre 1.5 plus 0.5), so the tire starts resting on it.
    buildTire(NxVec3(0, 0, 2 + kRadius));
    steps(10);
    NxWheelContactData data;
    ASSERT_EQ(wheel->getContact(data), box->getShapes()[0]);
    scene->releaseActor(*box);
    // Checked without a step in between, so releasing the actor must clear the wheel's contact at
    // once.
    EXPECT_EQ(wheel->getContact(data), nullptr) << "no pointer to a released shape";
    steps(60);
    EXPECT_NE(wheel->getContact(data), nullptr) << "down on the floor";
    EXPECT_NEAR(tire->getGlobalPosition().z, kRadius, 0.02f);
}

TEST_F(WheelShape, ChangesAreRefusedWhileSimulatingAndBadValuesAtAnyTime) {
    floor();
    buildTire(NxVec3(0, 0, kRadius));
    wheel->setMotorTorque(-300);
    wheel->setBrakeTorque(40);
    wheel->setSteerAngle(0.25f);
    // Valid values set before simulate log nothing.
    EXPECT_TRUE(output.errors.empty());
    wheel->setMotorTorque(std::nanf(""));
    wheel->setBrakeTorque(-1);
    wheel->setSteerAngle(INFINITY);
    // NaN torque, negative brake and infinite steer each log one error.
    EXPECT_EQ(output.errors.size(), 3u);
    scene->simulate(0.02f);
    wheel->setMotorTorque(-100);
    wheel->setBrakeTorque(0);
    wheel->setSteerAngle(0);
    // While the scene simulates, even valid values are refused, and each refusal logs one error.
    EXPECT_EQ(output.errors.size(), 6u);
    NxWheelContactData data;
    wheel->getContact(data);  // reads stay allowed
    wheel->getAxleSpeed();
    ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    // After fetchResults the values are those set before the step. Neither the bad values nor the
    // ones set during simulate took effect.
    EXPECT_EQ(wheel->getMotorTorque(), -300.0f);
    EXPECT_EQ(wheel->getBrakeTorque(), 40.0f);
    EXPECT_EQ(wheel->getSteerAngle(), 0.25f);
}

TEST_F(WheelShape, SpinsUpInTheAirToTheMotorsNoLoadSpeedAndTheBrakeStopsIt) {
    buildTire(NxVec3(0, 0, 100));
    // No floor and no gravity, so the wheel never touches ground. The long wake time keeps the
    // actor from sleeping while it is at rest.
    tire->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    tire->wakeUp(1e6f);  // stays awake, at rest in the air
    wheel->setMotorTorque(-2000);
    plainSteps(1);
    // One step: 2000 × 0.1 × 0.02 = 4 rad/s, less what the motor loses on the way.
    EXPECT_NEAR(wheel->getAxleSpeed(), -4.0f / (1 + 4.0f * kRadius / NxWheelShape::kMotorSurfaceSpeed), 1e-3f);
    plainSteps(100);
    // After 100 steps the surface speed axle × radius has reached the motor's no-load speed.
    EXPECT_NEAR(wheel->getAxleSpeed() * kRadius, -NxWheelShape::kMotorSurfaceSpeed, 0.01f);
    wheel->setMotorTorque(0);
    plainSteps(50);
    EXPECT_NEAR(wheel->getAxleSpeed() * kRadius, -NxWheelShape::kMotorSurfaceSpeed, 0.01f) << "it spins freely";
    wheel->setBrakeTorque(500);  // 1 rad/s per step
    plainSteps(5);
    EXPECT_NEAR(wheel->getAxleSpeed(), -NxWheelShape::kMotorSurfaceSpeed / kRadius + 5, 1e-3f);
    plainSteps(30);
    // Exactly zero: the brake stops the axle without driving it past zero the other way.
    EXPECT_EQ(wheel->getAxleSpeed(), 0.0f) << "stops and does not turn back";
}

TEST_F(WheelShape, ReleasingTheWheelOrItsActorLeavesTheSceneSound) {
    floor();
    buildTire(NxVec3(0, 0, kRadius));
    steps(5, Pedal::Forward);
    tire->releaseShape(*wheel);
    // Cleared so that nothing later touches the released shape through the fixture's pointer.
    wheel = nullptr;
    // Two shapes remain after the wheel is released.
    EXPECT_EQ(tire->getNbShapes(), 2u);
    const NxVec3 v = tire->getLinearVelocity();
    plainSteps(5);  // no wheel pushes any more: it only slows down
    EXPECT_LT(tire->getLinearVelocity().magnitude(), v.magnitude() + 1e-3f);
    scene->releaseActor(*tire);
    plainSteps(2);
    EXPECT_TRUE(output.errors.empty());
}

TEST_F(WheelShape, DebugViewShowsTheWheelAndItsRay) {
    floor();
    buildTire(NxVec3(0, 0, kRadius));
    steps(10);
    sdk->setParameter(NX_VISUALIZATION_SCALE, 1);
    sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1);
    // The visualization parameters are set after settling, so one more step is needed to fill the
    // debug renderable.
    step();
    const NxDebugRenderable* view = scene->getDebugRenderable();
    NxWheelContactData data;
    ASSERT_NE(wheel->getContact(data), nullptr);
    const NxVec3 centre = wheel->getGlobalPosition();
    int rays = 0, rim = 0;
    for (NxU32 i = 0; i < view->getNbLines(); ++i) {
        const NxDebugLine& l = view->getLines()[i];
        // One line must run from the wheel centre to the contact point in the ray's colour.
        if (l.p0.distance(centre) < 1e-4f && l.p1.distance(data.contactPoint) < 1e-4f && l.color == 0x00FF00) ++rays;
        // A rim point lies one radius from the centre at the centre's x, that is, in the plane
        // across the X axle.
        if (std::fabs(l.p0.distance(centre) - kRadius) < 1e-3f && std::fabs(l.p0.x - centre.x) < 1e-4f) ++rim;
    }
    EXPECT_EQ(rays, 1);
    EXPECT_GE(rim, 16) << "the wheel's circle lies in its rolling plane";
}

TEST_F(WheelShape, SameInputsGiveTheSameRun) {
    auto run = [this](NxVec3& position, NxReal& axle) {
        floor();
        buildTire(NxVec3(0, 0, kRadius));
        steps(40, Pedal::Forward, +1);
        steps(20, Pedal::Back);
        position = tire->getGlobalPosition();
        axle = wheel->getAxleSpeed();
    };
    NxVec3 p1, p2;
    NxReal a1 = 0, a2 = 0;
    run(p1, a1);
    // TearDown and SetUp rebuild the whole fixture, so the second run starts in a fresh world.
    TearDown();
    SetUp();
    run(p2, a2);
    // Exact equality: the two runs must match bit for bit, not just come close.
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(a1, a2);
}

}  // namespace
