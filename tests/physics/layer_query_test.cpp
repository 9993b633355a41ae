// Ray casts, descriptions, materials and the SDK's entry points.

#include <algorithm>
#include <limits>

#include "layer_fixture.h"

namespace {

class Raycasts : public LayerWorld {
protected:
    void SetUp() override {
        LayerWorld::SetUp();
        // Along −Z from z = 20: a dynamic box at z = 10 (group 3), a static
        // box at z = 5 (group 0), a static sphere that ignores rays at z = 15,
        // and the floor (top at 0, group 2).
        dynamicBox = cube(NxVec3(0, 0, 10), 0, 3);
        // With gravity off the box stays at z = 10, so its top face at 10.5 is always 9.5 from the
        // ray origin.
        dynamicBox->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(1, 1, 1);
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.globalPose.t = NxVec3(0, 0, 5);
        staticBox = scene->createActor(desc);
        NxSphereShapeDesc sphere;
        sphere.radius = 1;
        sphere.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
        NxActorDesc sphereDesc;
        sphereDesc.shapes.push_back(&sphere);
        sphereDesc.globalPose.t = NxVec3(0, 0, 15);
        scene->createActor(sphereDesc);
        ground = floor(0, 2);
    }
    // Every cast starts at (0, 0, 20) pointing straight down and fills the member hit. Expected
    // distances are 9.5 for the dynamic box (top 10.5) and 14 for the static box (top 6). The
    // floor (top 0) is at 20. The sphere (top 16) would be at 4, but it ignores rays.
    NxShape* cast(NxU32 types, NxU32 groups, NxReal maxDist = NX_MAX_F32) {
        return scene->raycastClosestShape(NxRay(NxVec3(0, 0, 20), NxVec3(0, 0, -1)), NxShapesType(types), hit,
                                          groups, maxDist);
    }
    NxActor* dynamicBox = nullptr;
    NxActor* staticBox = nullptr;
    NxActor* ground = nullptr;
    NxRaycastHit hit;
};

struct RayCase {
    NxU32 types;
    NxU32 groups;
    // expected codes: 0 none, 1 dynamic box, 2 static box, 3 floor.
    int expected;  // 0 none, 1 dynamic box, 2 static box, 3 floor
    NxReal distance;
};

class RaycastTable : public Raycasts, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastTable, PicksTheClosestShapeOfTheAskedKindAndGroups) {
    const RayCase& c = GetParam();
    NxShape* shape = cast(c.types, c.groups);
    // Maps the case's code to the shape it names; code 0 expects null.
    NxShape* expected = c.expected == 1 ? dynamicBox->getShapes()[0]
                        : c.expected == 2 ? staticBox->getShapes()[0]
                        : c.expected == 3 ? ground->getShapes()[0]
                                          : nullptr;
    EXPECT_EQ(shape, expected);
    EXPECT_EQ(hit.shape, expected);
    if (expected != nullptr) {
        EXPECT_TRUE(hit.flags & NX_RAYCAST_DISTANCE);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The impact height is 20 minus the distance; for example, 9.5 gives z = 10.5, the top of
        // the dynamic box.
        EXPECT_NEAR(hit.worldImpact.z, 20 - c.distance, 1e-3f);
        // Every expected hit is on an upward-facing top surface, so the normal's z is 1.
        EXPECT_NEAR(hit.worldNormal.z, 1.0f, 1e-4f);
    }
}

// groups is a bit mask with bit n selecting collision group n. The dynamic box is in group 3, the
// static box in group 0 and the floor in group 2. So 1 << 0 can only reach the static box, and 1
// << 2 only the floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTable,
    ::testing::Values(RayCase{NX_ALL_SHAPES, 0xffffffff, 1, 9.5f},   // the ray-ignoring sphere is skipped
                      RayCase{NX_STATIC_SHAPES, 0xffffffff, 2, 14.0f},
                      RayCase{NX_DYNAMIC_SHAPES, 0xffffffff, 1, 9.5f},
                      RayCase{NX_ALL_SHAPES, 1u << 0, 2, 14.0f},      // group 0 only
                      RayCase{NX_ALL_SHAPES, 1u << 2, 3, 20.0f},      // the floor's group only
                      RayCase{NX_DYNAMIC_SHAPES, 1u << 0, 0, 0},      // no dynamic shape in group 0
                      RayCase{NX_ALL_SHAPES, 0, 0, 0}));

TEST_F(Raycasts, MaximumDistanceAndMisses) {
    // A limit of 9.0 stops short of the first hit at 9.5, and the miss also clears hit.shape; a
    // limit of 9.6 reaches it.
    EXPECT_EQ(cast(NX_ALL_SHAPES, 0xffffffff, 9.0f), nullptr);
    EXPECT_EQ(hit.shape, nullptr);
    EXPECT_NE(cast(NX_ALL_SHAPES, 0xffffffff, 9.6f), nullptr);
    // Pointing up from z = 20, the ray has nothing above it to hit.
    EXPECT_EQ(scene->raycastClosestShape(NxRay(NxVec3(0, 0, 20), NxVec3(0, 0, 1)), NX_ALL_SHAPES, hit), nullptr);
    // An unnormalised direction is normalised; a zero one is an error.
    EXPECT_NE(scene->raycastClosestShape(NxRay(NxVec3(0, 0, 20), NxVec3(0, 0, -7)), NX_ALL_SHAPES, hit), nullptr);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // A zero direction returns null and reports NXE_INVALID_PARAMETER through the output stream.
    EXPECT_EQ(scene->raycastClosestShape(NxRay(NxVec3(0, 0, 20), NxVec3()), NX_ALL_SHAPES, hit), nullptr);
    EXPECT_TRUE(output.has(NXE_INVALID_PARAMETER));
}

TEST_F(Raycasts, RaycastingCanBeSwitchedOffPerShape) {
    // With the dynamic box ignoring rays, the nearest remaining shape is the static box at
    // distance 14.
    dynamicBox->getShapes()[0]->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    EXPECT_EQ(cast(NX_ALL_SHAPES, 0xffffffff), staticBox->getShapes()[0]);
}

// In the table, a shape with no volume, or only a trigger, cannot give a dynamic actor mass from
// density. A body with an explicit mass is accepted with either.
TEST_F(LayerWorld, ActorDescriptionValidity) {
    NxBoxShapeDesc box;
    NxSphereShapeDesc badSphere;
    badSphere.radius = 0;
    NxBoxShapeDesc flatBox;
    flatBox.dimensions = NxVec3(1, 0, 1);
    NxBoxShapeDesc negativeBox;
    negativeBox.dimensions = NxVec3(1, -0.001f, 1);
    NxBoxShapeDesc infiniteBox;
    infiniteBox.dimensions = NxVec3(1, std::numeric_limits<NxReal>::infinity(), 1);
    NxBoxShapeDesc trigger;
    trigger.shapeFlags |= NX_TRIGGER_ON_ENTER;
    NxBodyDesc body;
    NxBodyDesc massive;
    massive.mass = 2;
    NxBodyDesc badBody;
    badBody.linearDamping = -1;

    struct Case {
        const char* what;
        std::vector<NxShapeDesc*> shapes;
        const NxBodyDesc* body;
        NxReal density;
        NxReal poseZ;
        bool valid;
    };
    const NxReal inf = std::numeric_limits<NxReal>::infinity();
    std::vector<Case> cases = {
        {"static box", {&box}, nullptr, 0, 0, true},
        {"no shape", {}, nullptr, 0, 0, false},
        {"pose not finite", {&box}, nullptr, 0, inf, false},
        {"zero radius", {&badSphere}, nullptr, 0, 0, false},
        {"flat box", {&flatBox}, nullptr, 0, 0, true},
        {"negative box", {&negativeBox}, nullptr, 0, 0, false},
        {"infinite box", {&infiniteBox}, nullptr, 0, 0, false},
        {"dynamic by density, only a flat box", {&flatBox}, &body, 1, 0, false},
        {"dynamic by mass, a flat box", {&flatBox}, &massive, 0, 0, true},
        {"dynamic by density", {&box}, &body, 1, 0, true},
        {"dynamic by mass", {&box}, &massive, 0, 0, true},
        {"dynamic with neither", {&box}, &body, 0, 0, false},
        {"dynamic, density, only a trigger", {&trigger}, &body, 1, 0, false},
        {"dynamic by mass, only a trigger", {&trigger}, &massive, 0, 0, true},
        {"bad body", {&box}, &badBody, 1, 0, false},
        {"negative density", {&box}, nullptr, -1, 0, false},
    };
    for (const Case& c : cases) {
        NxActorDesc desc;
        desc.shapes = c.shapes;
        desc.body = c.body;
        desc.density = c.density;
        desc.globalPose.t.z = c.poseZ;
        EXPECT_EQ(desc.isValid(), c.valid) << c.what;
        // Errors are counted just before each createActor, so only a report from this case decides
        // the check below.
        size_t errorsBefore = output.errors.size();
        NxActor* actor = scene->createActor(desc);
        EXPECT_EQ(actor != nullptr, c.valid) << c.what;
        EXPECT_EQ(output.errors.size() > errorsBefore, !c.valid) << c.what;
    }
}

TEST_F(LayerWorld, SdkVersionAndHardwareScenes) {
    // SDK and cooking versions other than NX_PHYSICS_SDK_VERSION are refused; with an error
    // out-parameter, the reason comes back as NXCE_WRONG_VERSION.
    EXPECT_EQ(NxCreatePhysicsSDK(0x02070000), nullptr);
    EXPECT_EQ(NxGetCookingLib(0x02080000), nullptr);
    EXPECT_NE(NxGetCookingLib(NX_PHYSICS_SDK_VERSION), nullptr);
    NxSDKCreateError error = NXCE_NO_ERROR;
    EXPECT_EQ(NxCreatePhysicsSDK(1, nullptr, nullptr, NxPhysicsSDKDesc(), &error), nullptr);
    EXPECT_EQ(error, NXCE_WRONG_VERSION);

    NxSceneDesc hardware;
    hardware.simType = NX_SIMULATION_HW;
    // A hardware scene is refused with a report whose code is at or above NXE_DB_INFO; the same
    // descriptor succeeds as a software scene.
    EXPECT_EQ(sdk->createScene(hardware), nullptr);
    ASSERT_FALSE(output.errors.empty());
    EXPECT_GE(output.errors.back().code, NXE_DB_INFO) << "informational only";
    hardware.simType = NX_SIMULATION_SW;
    EXPECT_NE(sdk->createScene(hardware), nullptr);

    EXPECT_TRUE(sdk->setParameter(NX_VISUALIZE_ACTOR_AXES, 1));
    EXPECT_EQ(sdk->getParameter(NX_VISUALIZE_ACTOR_AXES), 1.0f);
    // An unknown parameter and a negative skin width are both rejected, with false returned.
    EXPECT_FALSE(sdk->setParameter(NxParameter(200), 1));
    EXPECT_FALSE(sdk->setParameter(NX_SKIN_WIDTH, -1));
}

TEST_F(LayerWorld, MaterialsAndFriction) {
    // Index 0 is the scene's default material, which every shape without its own material uses.
    NxMaterial* defaults = scene->getMaterialFromIndex(0);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getMaterialIndex(), 0);
    defaults->setRestitution(0);
    defaults->setStaticFriction(0.5f);
    defaults->setDynamicFriction(0.5f);

    NxMaterialDesc slippery;
    slippery.flags = NX_MF_DISABLE_FRICTION;
    NxMaterial* ice = scene->createMaterial(slippery);
    ASSERT_NE(ice, nullptr);
    EXPECT_NE(ice->getMaterialIndex(), 0);
    EXPECT_EQ(scene->getMaterialFromIndex(ice->getMaterialIndex()), ice);

    floor();
    NxActor* grippy = cube(NxVec3(-3, 0, 0.5f));
    NxActor* sliding = cube(NxVec3(3, 0, 0.5f));
    // One cube gets the ice material after creation through setMaterial; the third cube gets it
    // from its descriptor's materialIndex.
    sliding->getShapes()[0]->setMaterial(ice->getMaterialIndex());
    EXPECT_EQ(sliding->getShapes()[0]->getMaterial(), ice->getMaterialIndex());
    // Made of ice from its description on.
    NxBoxShapeDesc iceBox;
    iceBox.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    iceBox.materialIndex = ice->getMaterialIndex();
    NxBodyDesc iceBody;
    NxActorDesc iceDesc;
    iceDesc.shapes.push_back(&iceBox);
    iceDesc.body = &iceBody;
    iceDesc.density = 1;
    iceDesc.globalPose.t = NxVec3(6, 0, 0.5f);
    NxActor* madeOfIce = scene->createActor(iceDesc);
    ASSERT_NE(madeOfIce, nullptr);
    // Two steps let the cubes settle on the floor before they are pushed sideways.
    step(2);
    grippy->setLinearVelocity(NxVec3(0, 5, 0));
    sliding->setLinearVelocity(NxVec3(0, 5, 0));
    madeOfIce->setLinearVelocity(NxVec3(0, 5, 0));
    step(25);
    // Friction 0.5 under gravity 20 stops 5 m/s within half a second.
    EXPECT_NEAR(grippy->getLinearVelocity().y, 0.0f, 0.05f);
    EXPECT_NEAR(sliding->getLinearVelocity().y, 5.0f, 0.05f);
    EXPECT_NEAR(madeOfIce->getLinearVelocity().y, 5.0f, 0.05f);

    // Releasing the default material is refused with NXE_INVALID_OPERATION.
    scene->releaseMaterial(*defaults);
    EXPECT_TRUE(output.has(NXE_INVALID_OPERATION)) << "the default material stays";
    scene->releaseMaterial(*ice);
    EXPECT_EQ(scene->getMaterialFromIndex(1), nullptr);
    // The shape that named it falls back to the default: friction again.
    step(25);
    // Back on the default material, the sliding cube decelerates again over the next 0.5 s.
    EXPECT_LT(sliding->getLinearVelocity().y, 0.1f);
}

TEST_F(LayerWorld, RestitutionBounces) {
    scene->getMaterialFromIndex(0)->setRestitution(1.0f);
    floor();
    NxActor* ball;
    {
        NxSphereShapeDesc sphere;
        sphere.radius = 0.5f;
        NxBodyDesc body;
        NxActorDesc desc;
        desc.shapes.push_back(&sphere);
        desc.body = &body;
        desc.density = 1;
        desc.globalPose.t = NxVec3(0, 0, 3);
        ball = scene->createActor(desc);
    }
    NxReal highest = 0;
    bool landed = false;
    // The ball starts with its centre at z = 3 and radius 0.5. It counts as landed once its centre
    // is below 0.6, within 0.1 of resting on the floor. After that, the peak must pass 2, most of
    // the drop height.
    for (int i = 0; i < 60; ++i) {
        step();
        if (ball->getGlobalPosition().z < 0.6f) landed = true;
        if (landed) highest = std::max(highest, ball->getGlobalPosition().z);
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(highest, 2.0f);
}

TEST_F(LayerWorld, DebugRenderableShowsShapesAxesAndContacts) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 0.52f));
    step(5);
    const NxDebugRenderable* view = scene->getDebugRenderable();
    // The visualization scale starts at 0, so nothing is drawn even after steps.
    EXPECT_EQ(view->getNbLines() + view->getNbPoints() + view->getNbTriangles(), 0u) << "scale 0 shows nothing";

    sdk->setParameter(NX_VISUALIZATION_SCALE, 1);
    sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1);
    step();
    // The floor's 12 edges plus the cube's 12.
    EXPECT_EQ(view->getNbLines(), 24u) << "two boxes of twelve edges";
    sdk->setParameter(NX_VISUALIZE_ACTOR_AXES, 1);
    sdk->setParameter(NX_VISUALIZE_CONTACT_POINT, 1);
    sdk->setParameter(NX_VISUALIZE_CONTACT_NORMAL, 1);
    step();
    const NxU32 contactPoints = view->getNbPoints();
    EXPECT_GE(contactPoints, 4u) << "a box resting on a floor";
    // On top of the 24 edges come the 3 axis lines of the one dynamic actor and one normal line
    // per contact point. The static floor shows no axes in this count.
    EXPECT_EQ(view->getNbLines(), 24u + 3u + contactPoints);
    const NxDebugPoint* points = view->getPoints();
    for (NxU32 i = 0; i < contactPoints; ++i) {
        EXPECT_EQ(points[i].color, 0xFF0000u);
        // The contact points are red and lie on the floor's top face at z ≈ 0.
        EXPECT_NEAR(points[i].p.z, 0.0f, 0.02f);
    }
    // The X axis of the dynamic box: red, one unit from its origin.
    bool foundAxis = false;
    for (NxU32 i = 0; i < view->getNbLines(); ++i) {
        const NxDebugLine& l = view->getLines()[i];
        if (l.color == 0xFF0000 && (l.p0 - box->getGlobalPosition()).magnitude() < 1e-5f) {
            foundAxis = true;
            EXPECT_NEAR((l.p1 - l.p0).magnitude(), 1.0f, 1e-4f);
        }
    }
    EXPECT_TRUE(foundAxis);
    // Shapes without NX_SF_VISUALIZATION are left out.
    box->getShapes()[0]->setFlag(NX_SF_VISUALIZATION, false);
    step();
    // With the cube's visualization off, only the floor's 12 edges remain, with the axes and
    // contact normals.
    EXPECT_EQ(view->getNbLines(), 12u + 3u + view->getNbPoints());

    // Contact points are gathered only while the view is read. Read while a
    // step runs, the view is already built from the last step, and that read
    // counts all the same.
    step(3);
    // The view was not read during step(3), so the last of those steps gathered no contact points.
    EXPECT_EQ(view->getNbPoints(), 0u) << "not read during the last step";
    step();
    // Reading at the previous check made this step gather contacts.
    EXPECT_GE(view->getNbPoints(), 4u) << "read before the last step";
    scene->simulate(0.02f);
    scene->flushStream();
    // Read between simulate and fetchResults, the view still shows the last completed step's
    // points, and this read counts for the step in flight.
    EXPECT_GE(view->getNbPoints(), 4u);
    ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    scene->simulate(0.02f);
    scene->flushStream();
    ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    EXPECT_GE(view->getNbPoints(), 4u) << "read while the step before ran";
}

}  // namespace
