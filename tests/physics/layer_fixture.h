/*
 * Creates one SDK and one software scene per test, with recorders installed for errors, contacts
 * and triggers before any actor exists; the tests inspect these recorders afterwards. Each
 * callback appends an entry to a vector, so the tests read events in the order the SDK reported
 * them. step runs simulate, flushStream and a blocking fetchResults in that order. floor and cube
 * build actors from descriptors on their own stack, which are only needed until createActor
 * returns. The recorders are fixture members passed by address, so they live as long as the
 * fixture that owns the SDK.
 */
#pragma once
// A small world for the physics-layer tests: an SDK with a recording output
// stream, one software scene with gravity (0, 0, -20) and fixed 0.02 s steps,
// and helpers that make the usual actors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/physx/nx_physics.h"

struct RecordingOutput : NxUserOutputStream {
    struct Entry {
        NxErrorCode code;
        std::string message;
    };
    std::vector<Entry> errors;
    // Keeps only the code and a std::string copy of the message, so the text survives after the
    // callback returns; the file and line are ignored.
    void reportError(NxErrorCode code, const char* message, const char*, int) override {
        errors.push_back({code, message});
    }
    // Assertion violations are answered with continue, so they never halt a test.
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    // Scans every error recorded since SetUp, so an earlier error also matches; tests that need a
    // new error compare errors.size() instead.
    bool has(NxErrorCode code) const {
        for (const Entry& e : errors)
            if (e.code == code) return true;
        return false;
    }
};

struct ContactEvent {
    NxActor* a0;
    NxActor* a1;
    NxU32 events;
    NxVec3 firstNormal;  // zero when the stream holds no patch
    NxU32 shapePairs = 0;
    NxShape* shape0 = nullptr;
    NxShape* shape1 = nullptr;
};

struct RecordingContacts : NxUserContactReport {
    std::vector<ContactEvent> events;
    void onContactNotify(NxContactPair& pair, NxU32 word) override {
        // firstNormal starts as the zero vector and only the stream's first pair, and that pair's
        // first patch, is recorded.
        ContactEvent e{pair.actors[0], pair.actors[1], word, NxVec3()};
        NxContactStreamIterator it(pair.stream);
        e.shapePairs = it.getNumPairs();
        // On an empty stream goNextPair fails, leaving both shapes null and the normal zero.
        if (it.goNextPair()) {
            e.shape0 = it.getShape(0);
            e.shape1 = it.getShape(1);
            if (it.goNextPatch()) e.firstNormal = it.getPatchNormal();
        }
        events.push_back(e);
    }
};

struct TriggerEvent {
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

struct RecordingTriggers : NxUserTriggerReport {
    std::vector<TriggerEvent> events;
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override {
        events.push_back({&trigger, &other, status});
    }
};

class LayerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &output);
        ASSERT_NE(sdk, nullptr);
        // The skin width is kept small so resting contacts stay close to the true surface, as in
        // the contact points expected near z = 0.
        sdk->setParameter(NX_SKIN_WIDTH, 0.002f);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, 0, -20);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
        // Fixed 0.02 s steps with at most 8 substeps, matching the 0.02 s that step() passes to
        // simulate.
        scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        scene->setUserContactReport(&contacts);
        scene->setUserTriggerReport(&triggers);
    }
    void TearDown() override {
        // When SetUp failed before the SDK was created, sdk is still null and nothing is released.
        if (sdk) sdk->release();
    }

    // One 0.02 s step, collected at once.
    void step(int count = 1) {
        // A failed ASSERT here returns from step only; the calling test carries on.
        for (int i = 0; i < count; ++i) {
            scene->simulate(0.02f);
            scene->flushStream();
            ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
        }
    }

    // A static box floor whose top face lies at z = top.
    NxActor* floor(NxActorGroup actorGroup = 0, NxCollisionGroup shapeGroup = 0, NxReal top = 0) {
        // Half extents 10 × 10 × 0.5 make a slab 20 by 20 and 1 thick. With no body the actor is
        // static. Its centre at top − 0.5 puts the upper face at top; for example, top 0 places
        // the centre at −0.5.
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(10, 10, 0.5f);
        box.group = shapeGroup;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.globalPose.t = NxVec3(0, 0, top - 0.5f);
        actor.group = actorGroup;
        return scene->createActor(actor);
    }

    // A dynamic cube of half size 0.5 at position.
    NxActor* cube(const NxVec3& position, NxActorGroup actorGroup = 0, NxCollisionGroup shapeGroup = 0,
                  NxU32 shapeFlags = NX_SF_VISUALIZATION, NxU32 actorFlags = 0) {
        // The default shape flag NX_SF_VISUALIZATION lets the debug view draw the cube; the body
        // together with density 1 makes the actor dynamic.
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        box.group = shapeGroup;
        box.shapeFlags = shapeFlags;
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        actor.density = 1;
        actor.globalPose.t = position;
        actor.group = actorGroup;
        actor.flags = actorFlags;
        return scene->createActor(actor);
    }

    RecordingOutput output;
    RecordingContacts contacts;
    RecordingTriggers triggers;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};
