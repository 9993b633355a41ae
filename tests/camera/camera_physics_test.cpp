// The camera in the real physics world: the collision ray that pulls the eye
// in, and the frustum actor whose contacts cull items.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "mesh_fixtures.h"
#include "camera_fixture.h"
#include "engine/ge_actor.h"
#include "platform/glfw/glfw2.h"

namespace {

using CameraPhysics = CameraTest;

// Looking straight along +Y from behind: the eye direction is -Y.
void levelView(GeCamera* cam) {
    cam->pitch = 0.0f;
    cam->yaw = 0.0f;
}

struct WallCase {
    const char* name;
    float gap;              // from the target to the wall's near face, along the eye direction
    enum Kind { STATIC_BOX, DYNAMIC_BOX, STATIC_MESH } kind;
    NxCollisionGroup shapeGroup;
    float distance;         // expected
};

void PrintTo(const WallCase& c, std::ostream* out) { *out << c.name; }

class CollisionRay : public CameraTest, public ::testing::WithParamInterface<WallCase> {};

// A wall across the eye direction pulls the eye to 0.2 in front of it, even
// nearer than the zoom's minimum of 2.0; a wall nearer than 0.4 takes it
// halfway. What is not a static level shape (shape group 0) is looked through.
TEST_P(CollisionRay, WallBehindTheTargetPullsTheEyeInFrontOfIt) {
    const WallCase& c = GetParam();
    levelView(cam);
    const NxVec3 target(3, 1, 2);
    // A slab across the eye direction: its face toward the target `gap` away.
    const NxVec3 centre = target + NxVec3(0, -(c.gap + 0.5f), 0);
    const NxVec3 half(5, 0.5f, 5);
    if (c.kind == WallCase::STATIC_MESH) {
        // A cooked triangle-mesh wall, as the level's collision shapes are:
        // one quad facing the target.
        const float y = target.y - c.gap;
        const float points[4][3] = {{-2, y, -3}, {8, y, -3}, {8, y, 7}, {-2, y, 7}};
        const uint32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        NxTriangleMeshDesc mesh;
        mesh.numVertices = 4;
        mesh.numTriangles = 2;
        mesh.pointStrideBytes = sizeof(points[0]);
        mesh.triangleStrideBytes = sizeof(triangles[0]);
        mesh.points = points;
        mesh.triangles = triangles;
        std::unique_ptr<NxTriangleMeshShapeDesc> shape(physXWrapper.cookTriangleMeshShape(mesh));
        ASSERT_NE(shape, nullptr);
        shape->group = c.shapeGroup;
        NxActorDesc desc;
        desc.shapes.push_back(shape.get());
        ASSERT_NE(physXWrapper.scene->createActor(desc), nullptr);
    } else if (c.kind == WallCase::DYNAMIC_BOX) {
        NxBoxShapeDesc box;
        box.dimensions = half;
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.body = &body;
        desc.density = 1;
        desc.globalPose.t = centre;
        ASSERT_NE(physXWrapper.scene->createActor(desc), nullptr);
    } else {
        staticBox(centre, half, c.shapeGroup);
    }
    placeTarget(target);
    cam->updateSelf();
    EXPECT_NEAR(cam->distance, c.distance, 1e-3f);
    const NxVec3 expectedEye = target + NxVec3(0, -cam->distance, 0);
    EXPECT_NEAR(cam->eyePosition.y, expectedEye.y, 1e-5f);
    EXPECT_EQ(cam->frustumShape->getLocalPosition(), NxVec3(0, -cam->distance, 0));
    if (c.kind == WallCase::STATIC_BOX && c.shapeGroup == 0) {
        EXPECT_GT(cam->eyePosition.y, target.y - c.gap) << "the eye lies on or behind the wall";
    }
}

const WallCase WALL_CASES[] = {
    {"WallAtPointTwoFiveTakesTheEyeHalfway", 0.25f, WallCase::STATIC_BOX, 0, 0.125f},
    {"WallAtPointFive", 0.5f, WallCase::STATIC_BOX, 0, 0.3f},
    {"WallAtOnePointFiveBeatsTheMinimum", 1.5f, WallCase::STATIC_BOX, 0, 1.3f},
    {"WallAtTwoPointOne", 2.1f, WallCase::STATIC_BOX, 0, 1.9f},
    {"WallAtFour", 4.0f, WallCase::STATIC_BOX, 0, 3.8f},
    {"WallAtSixPointOneStillPullsIn", 6.1f, WallCase::STATIC_BOX, 0, 5.9f},
    {"WallBeyondTheEye", 8.0f, WallCase::STATIC_BOX, 0, 6.0f},
    {"MeshWallAtFour", 4.0f, WallCase::STATIC_MESH, 0, 3.8f},
    {"MeshWallAtOnePointFive", 1.5f, WallCase::STATIC_MESH, 0, 1.3f},
    {"MeshWallAtPointFive", 0.5f, WallCase::STATIC_MESH, 0, 0.3f},
    {"DynamicActorIgnored", 1.5f, WallCase::DYNAMIC_BOX, 0, 6.0f},
    {"OtherShapeGroupIgnored", 1.5f, WallCase::STATIC_BOX, 1, 6.0f},
    {"MeshInOtherShapeGroupIgnored", 1.5f, WallCase::STATIC_MESH, 1, 6.0f},
};

INSTANTIATE_TEST_SUITE_P(Cases, CollisionRay, ::testing::ValuesIn(WALL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraPhysics, ZoomAndWallTakeTheShorterDistance) {
    levelView(cam);
    staticBox(NxVec3(0, -5.5f, 0), NxVec3(5, 0.5f, 5));   // face 5 behind the target
    placeTarget(NxVec3(0, 0, 0));
    cam->updateSelf();
    EXPECT_NEAR(cam->distance, 4.8f, 1e-3f);
    glfw2::setMouseWheel(40);   // zoomed in to 6 - 2.4 = 3.6: in front of the wall
    for (int i = 0; i < 400; ++i) cam->updateSelf();
    EXPECT_NEAR(cam->distance, 3.6f, 1e-4f);
}

// A floor 0.42 under the target, as the tire rests on the level: at every
// pitch the eye stays above it, at least 0.1 over it wherever the ray meets
// it, down to the lowest pitch, where the minimum of 2.0 would have put the
// eye 1.5 under the floor.
TEST_F(CameraPhysics, EyeStaysAboveTheFloorAtEveryPitch) {
    staticBox(NxVec3(0, 0, -0.5f), NxVec3(50, 50, 0.5f));
    const NxVec3 target(0, 0, 0.42f);
    placeTarget(target);
    for (float pitch : {0.3f, 0.0f, -0.05f, -0.1f, -0.2f, -0.4f, -0.8f, -1.2566371f}) {
        cam->pitch = pitch;
        cam->updateSelf();
        const NxVec3 eye = cam->eyePosition;
        EXPECT_GE(eye.z, std::min(0.1f, target.z) - 1e-4f) << "pitch " << pitch;
        EXPECT_NEAR(drawnEye(*cam).z, eye.z, 1e-3f) << "pitch " << pitch;
    }
    // At the lowest pitch the ray meets the floor 0.44 away, nearly square
    // on: the eye stops 0.2 short of it.
    const float hit = 0.42f / std::sin(1.2566371f);
    EXPECT_NEAR(cam->distance, hit - 0.2f, 1e-3f);
}

// A mouse turn between two steps shows from the next step on, when the ray
// has been cast for it: a turn toward a wall 1 unit beside the target never
// draws the eye behind the wall with the distance found for the old angle.
TEST_F(CameraPhysics, MouseTurnIsDrawnFromTheNextStep) {
    levelView(cam);
    staticBox(NxVec3(-1.5f, 0, 0), NxVec3(0.5f, 10, 10));   // face at x = -1
    placeTarget(NxVec3(0, 0, 0));
    cam->updateSelf();
    const NxVec3 before = cam->eyePosition;
    ASSERT_NEAR(before.y, -6.0f, 1e-4f) << "the wall is not behind the eye yet";

    GeCamera::rotate(-1.5707964f, 0.0f);   // the eye swings west, toward the wall
    EXPECT_FLOAT_EQ(cam->yaw, -1.5707964f) << "the turn itself takes at once";
    const NxVec3 drawnBetween = drawnEye(*cam);
    EXPECT_NEAR(drawnBetween.x, before.x, 1e-3f);
    EXPECT_NEAR(drawnBetween.y, before.y, 1e-3f);

    cam->updateSelf();
    EXPECT_NEAR(cam->eyePosition.x, -0.8f, 1e-3f);
    const NxVec3 drawnAfter = drawnEye(*cam);
    EXPECT_NEAR(drawnAfter.x, -0.8f, 1e-3f);
    EXPECT_NEAR(drawnAfter.y, 0.0f, 1e-3f);
}

TEST_F(CameraPhysics, FrustumTouchesItemsInFrontOnly) {
    placeTarget(NxVec3(0, 0, 0));
    cam->updateSelf();
    const NxVec3 eye = cam->eyePosition;
    NxVec3 ahead = -eye;   // from the eye toward the target
    ahead.normalize();

    // Items as the import makes them: actor group 3, a bounding sphere in
    // shape group 1 beside the solid shape, the actor's userData its game object.
    auto item = [](const NxVec3& position) {
        NxSphereShapeDesc sphere;
        sphere.radius = 0.5f;
        sphere.group = 1;
        sphere.shapeFlags |= NX_SF_DISABLE_RESPONSE;
        NxBoxShapeDesc solid;
        solid.dimensions = NxVec3(0.3f, 0.3f, 0.3f);
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.shapes = {&sphere, &solid};
        desc.body = &body;
        desc.density = 1;
        desc.group = 3;
        desc.globalPose.t = position;
        NxActor* actor = physXWrapper.scene->createActor(desc);
        EXPECT_NE(actor, nullptr);
        auto object = std::make_unique<GeActor>(newMeshData(boxMesh(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5)), actor);
        actor->userData = object.get();
        return object;
    };
    const NxVec3 frontPosition = eye + ahead * 30.0f;
    auto front = item(frontPosition);
    // Its mirror image across the target, behind the eye: in view once the
    // camera has turned half round.
    auto behind = item(NxVec3(frontPosition.x, -frontPosition.y, frontPosition.z));
    auto beyondFar = item(eye + ahead * 650.0f);
    ASSERT_EQ(front->culled, 1);

    physicsStep();
    EXPECT_EQ(front->culled, 0) << "in the frustum";
    EXPECT_EQ(behind->culled, 1) << "behind the eye";
    EXPECT_EQ(beyondFar->culled, 1) << "past the far plane";

    // Turned half round, the frustum leaves the front item and finds the other.
    GeCamera::rotate(3.1415927f, 0.0f);
    physicsStep();
    physicsStep();
    EXPECT_EQ(front->culled, 1);
    EXPECT_EQ(behind->culled, 0);
}

}  // namespace

namespace {

// An oblique ray onto a box face and onto a mesh: the hit distance is the
// face's gap over the cosine between the ray and the face normal. The eye
// stops 0.2 short of the hit along the ray, or further short where the ray
// slants so much that 0.2 along it would leave the eye nearer than 0.1 to the
// face's plane: the near face of the view must stay in front of the wall.
struct ObliqueCase {
    const char* name;
    enum Kind { BOX, MESH, CONVEX } kind;
    float yawTurn;
    float tolerance;
};

void PrintTo(const ObliqueCase& c, std::ostream* out) { *out << c.name; }

class ObliqueRay : public CameraTest, public ::testing::WithParamInterface<ObliqueCase> {};

TEST_P(ObliqueRay, StopsShortOfTheSlantDistance) {
    GeCamera::rotate(GetParam().yawTurn, 0.1f);   // pitch 0.4
    const NxVec3 target(0, 0, 0);
    const float gap = 1.5f;
    if (GetParam().kind == ObliqueCase::CONVEX) {
        const float y0 = -gap, y1 = -gap - 1;
        const float points[8][3] = {{-10, y0, -10}, {10, y0, -10}, {10, y0, 10}, {-10, y0, 10},
                                    {-10, y1, -10}, {10, y1, -10}, {10, y1, 10}, {-10, y1, 10}};
        NxConvexMeshDesc mesh;
        mesh.numVertices = 8;
        mesh.pointStrideBytes = sizeof(points[0]);
        mesh.points = points;
        mesh.flags = NX_CF_COMPUTE_CONVEX;
        std::unique_ptr<NxConvexShapeDesc> shape(physXWrapper.cookConvexShape(mesh));
        ASSERT_NE(shape, nullptr);
        NxActorDesc desc;
        desc.shapes.push_back(shape.get());
        ASSERT_NE(physXWrapper.scene->createActor(desc), nullptr);
    } else if (GetParam().kind == ObliqueCase::MESH) {
        const float y = -gap;
        const float points[4][3] = {{-10, y, -10}, {10, y, -10}, {10, y, 10}, {-10, y, 10}};
        const uint32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        NxTriangleMeshDesc mesh;
        mesh.numVertices = 4;
        mesh.numTriangles = 2;
        mesh.pointStrideBytes = sizeof(points[0]);
        mesh.triangleStrideBytes = sizeof(triangles[0]);
        mesh.points = points;
        mesh.triangles = triangles;
        std::unique_ptr<NxTriangleMeshShapeDesc> shape(physXWrapper.cookTriangleMeshShape(mesh));
        ASSERT_NE(shape, nullptr);
        NxActorDesc desc;
        desc.shapes.push_back(shape.get());
        ASSERT_NE(physXWrapper.scene->createActor(desc), nullptr);
    } else {
        staticBox(NxVec3(0, -gap - 0.5f, 0), NxVec3(10, 0.5f, 10));
    }
    placeTarget(target);
    cam->updateSelf();
    const NxVec3 direction = eyeDirection(*cam);
    const float facing = -direction.y;   // the cosine between the ray and the face's normal
    const float slant = gap / facing;
    const float expected = slant - std::max(0.2f, 0.1f / facing);
    ASSERT_LT(slant, 6.0f);
    EXPECT_NEAR(cam->distance, expected, GetParam().tolerance);
    EXPECT_GE(cam->eyePosition.y - (-gap), 0.1f - GetParam().tolerance) << "the eye is too near the wall's plane";
}

// Bullet's default ray test against a convex hull stops short of the face by
// about its collision margin (0.006 here): the eye lands a hair further in
// front of the wall.
const ObliqueCase OBLIQUE_CASES[] = {
    {"Box", ObliqueCase::BOX, 0.7f, 1e-3f},
    {"Mesh", ObliqueCase::MESH, 0.7f, 1e-3f},
    {"Convex", ObliqueCase::CONVEX, 0.7f, 0.02f},
    {"GrazingBox", ObliqueCase::BOX, 1.25f, 1e-3f},
    {"GrazingMesh", ObliqueCase::MESH, -1.25f, 1e-3f},
};

INSTANTIATE_TEST_SUITE_P(Cases, ObliqueRay, ::testing::ValuesIn(OBLIQUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
