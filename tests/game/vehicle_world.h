#pragma once
// The vehicle tests' world: a real OpenGL context (the engine tests' window),
// the game's physics object started as the start-up starts it, the follow
// camera (`camera`, `mouseCamera`), and the actors of data/vehicle.fbx made
// by the import's actor creation. The vehicle is built from the XCtire node
// the way the start-up builds it from the "tire" model; the driving keys are
// whatever the test holds.

#include <list>
#include <set>
#include <string>

#include "../engine/gl_window.h"
#include "engine/ge_actor.h"
#include "game/character.h"
#include "platform/fbx/fbxsdk.h"

class VehicleWorld : public GlWindowTest {
protected:
    static constexpr float kWheelRadius = 0.65f;  // the tire's bounding sphere: √(0.6² + 0.25²)

    void SetUp() override;
    void TearDown() override;

    // The node's object as createActorFromMesh makes it, at the given pose;
    // deleted by TearDown. Its description is dropped at once, as the level
    // walk drops it.
    GeActor* make(const std::string& node, bool isStatic, const NxMat34& pose = NxMat34());
    // The vehicle (`character`) from the tire node, moved to position and
    // woken as the start-up leaves it.
    Character* makeVehicle(const NxVec3& position, const std::string& node = "XCtire");
    // The floor, its top face at z = 0.
    GeActor* makeFloor();

    // Keys the vehicle's update finds held ("WA": W and A), none by default.
    static void hold(const std::string& keys);

    // One physics step with the scene idle before and after it: the camera's
    // and the vehicle's updates, simulate, fetchResults (reports included).
    void step(int count = 1);
    // The step as the main loop leaves it: updates, then simulate; the step
    // stays in flight until finishStep.
    void startStep();
    void finishStep();

    static std::set<int> heldKeys;
    Character* vehicle = nullptr;

private:
    static int heldKey(int key);

    KFbxSdkManager* manager = nullptr;
    KFbxScene* scene = nullptr;
    std::list<GeActor*> made;  // deleted before the world goes
};

// A rotation of angle radians about X, as a pose at the origin.
NxMat34 turnedAboutX(float radians, const NxVec3& position = NxVec3(0, 0, 0));
