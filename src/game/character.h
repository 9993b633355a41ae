#pragma once
// The player's vehicle: one tire rolling on a wheel shape. Built once at
// start-up from the "tire" model, whose physics actor it takes over (actor
// group 1; the actor's userData points here). Once per physics step its
// update reads W, S, A and D, drives, brakes and steers the wheel, carries the
// camera's frustum actor along, computes the matrix it is drawn with, and
// carries out a pending change of gravity accepted from a contact with a
// gravity surface. Main thread only; every physics call lies between a step's
// fetchResults and the next simulate: a Space press that arrives while the
// scene simulates is held and carried out by the next update.

#include <cstdint>

#include "engine/ge_actor.h"
#include "platform/physx/nx_physics.h"

class Character : public GeActor {
public:
    // Takes over the prototype's physics actor; the prototype (owned by the
    // model cache) is left without one.
    explicit Character(GeActor& prototype);
    ~Character() override;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    void render() override;
    void update() override;
    void renderShadowVolume(Light* light) override;
    void onContact(GeActor* other, uint32_t events, NxContactPair& pair) override;

    void setupWheel();
    void updateWheelTransform();
    // Space: a jump of `character`: a fifth of its velocity plus 4 against
    // gravity, at most once between two updates and only with the wheel on
    // the ground. While the scene simulates the press is held, and the next
    // update carries it out right after clearing jumpedThisStep.
    static void jump();

    uint8_t followSteer;            // the camera turns with the steering while driving
    uint8_t jumpedThisStep = 0;     // a jump was made since the last update
    NxVec3 newGravityDirection;     // unit contact normal the next update makes "down"
    uint8_t gravityChangePending;
    NxMaterial* bodyMaterial = nullptr;   // released by the destructor
    NxMaterial* wheelMaterial = nullptr;  // released by the destructor
    NxMat33 visualShapeOrientation;       // the visual shape's local orientation at construction
    NxShape* visualShape = nullptr;       // not owned: the actor's second shape
    NxWheelShape* wheel = nullptr;        // not owned: a shape of the actor
    float rollAngle = 0.0f;               // radians, kept within ±2π
    float glMatrix[16];                   // the drawn pose, column-major; identity before the first update
    float drawnRadius = 0.0f;             // a sphere about the drawn pose's origin holds the whole mesh
    uint8_t jumpRequested = 0;            // a Space press held for the next update

private:
    // The jump's rules, with the scene idle.
    void jumpNow();
    // Turns body, camera and scene gravity so that newGravityDirection is "down".
    void turnToGravity();
    // The drive table (W, S) and the steering (A, D) of one step.
    void drive();
    void steer();
};

// Where the update reads W, S, A and D: GLFW's key state by default (PRESS or
// RELEASE); tests replace it to hold keys.
using KeyPoll = int (*)(int key);
extern KeyPoll pollKey;

// The one vehicle, made by the start-up; null before.
extern Character* character;
