/*
 * Builds the vehicle tests' world: SetUp starts the physics with its console lines discarded, sets
 * the follow camera, routes key polling through heldKeys and imports vehicle.fbx with the shared
 * geometry converter, and TearDown undoes all of it. make finds a top-level node by name,
 * triangulates it and keeps its created object for deletion. makeVehicle builds the Character from
 * that object, and startStep and finishStep split one physics step as the main loop does.
 */
#include "vehicle_world.h"

#include <cmath>
#include <cstdio>

#include "engine/ge_camera.h"
#include "engine/settings.h"
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

std::set<int> VehicleWorld::heldKeys;

// A key reads as pressed only while it is in heldKeys.
int VehicleWorld::heldKey(int key) { return heldKeys.count(key) ? glfw2::PRESS : glfw2::RELEASE; }

// Each character is one key code, so "WA" holds 'W' and 'A'; earlier held keys are dropped.
void VehicleWorld::hold(const std::string& keys) { heldKeys = std::set<int>(keys.begin(), keys.end()); }

void VehicleWorld::SetUp() {
    GlWindowTest::SetUp();
    if (HasFatalFailure()) return;
    testing::internal::CaptureStdout();
    const bool started = physXWrapper.init();
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
    mouseCamera = camera;
    heldKeys.clear();
    // TearDown puts glfw2::getKey back.
    pollKey = heldKey;

    // The file opened as the import opens it, with the shared converter.
    manager = KFbxSdkManager::CreateKFbxSdkManager();
    fbxGeometryConverter = manager->CreateKFbxGeometryConverter("");
    scene = manager->CreateKFbxScene("");
    const std::string path = std::string(KUVO_TEST_DATA) + "/vehicle.fbx";
    KFbxImporter* importer = manager->CreateKFbxImporter("");
    importer->SetFileFormat(manager->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str()));
    // Import runs only if Initialize succeeded, and the importer is destroyed before the assertion
    // can return.
    const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
    importer->Destroy();
    ASSERT_TRUE(read) << path;
}

void VehicleWorld::TearDown() {
    // Actors may only go while the scene is idle.
    if (physXWrapper.scene != nullptr && physXWrapper.scene->isSimulating()) finishStep();
    delete vehicle;
    vehicle = nullptr;
    character = nullptr;
    // The objects go before physXWrapper.release, so their actors are released while the scene
    // still exists.
    for (GeActor* object : made) delete object;
    made.clear();
    delete camera;
    camera = mouseCamera = nullptr;
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    fbxGeometryConverter = nullptr;
    if (manager != nullptr) manager->Destroy();
    manager = nullptr;
    pollKey = glfw2::getKey;
    GlWindowTest::TearDown();
}

GeActor* VehicleWorld::make(const std::string& name, bool isStatic, const NxMat34& pose) {
    KFbxNode* root = scene->GetRootNode();
    KFbxNode* node = nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (name == root->GetChild(i)->GetName()) node = root->GetChild(i);
    EXPECT_NE(node, nullptr) << "no node " << name;
    // A failed triangulation returns nullptr without recording a failure of its own.
    if (node == nullptr || !fbxGeometryConverter->TriangulateInPlace(node)) return nullptr;
    auto [description, object] = createActorFromMesh(node, isStatic, KFbxXMatrix());
    deleteActorDesc(description);
    EXPECT_NE(object, nullptr);
    if (object == nullptr) return nullptr;
    made.push_back(object);
    object->actor->setGlobalPose(pose);
    return object;
}

Character* VehicleWorld::makeVehicle(const NxVec3& position, const std::string& node) {
    GeActor* prototype = make(node, false);
    if (prototype == nullptr) return nullptr;
    vehicle = new Character(*prototype);
    character = vehicle;
    vehicle->actor->setGlobalPosition(position);
    vehicle->actor->wakeUp(NX_SLEEP_INTERVAL);
    return vehicle;
}

GeActor* VehicleWorld::makeFloor() { return make("XBfloor", true); }

void VehicleWorld::startStep() {
    camera->update();
    if (vehicle != nullptr) vehicle->update();
    physXWrapper.scene->simulate(0.02f);
    physXWrapper.scene->flushStream();
}

void VehicleWorld::finishStep() {
    ASSERT_TRUE(physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
}

void VehicleWorld::step(int count) {
    // Stops once finishStep has failed fatally, so simulate is not called while the scene may
    // still be busy.
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
        startStep();
        finishStep();
    }
}

NxMat34 turnedAboutX(float radians, const NxVec3& position) {
    NxMat34 pose;
    pose.M.rotX(radians);
    pose.t = position;
    return pose;
}
