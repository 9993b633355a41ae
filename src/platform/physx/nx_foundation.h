#pragma once
// Scalar types, limits and the enumerations shared by the whole physics layer.
// The layer speaks the vocabulary of a PhysX-2.8-style SDK (the names the game
// code uses) and is implemented on Bullet 3; none of these values is taken from
// another SDK's headers: each is ours, chosen where the game gives no value.

#include <cfloat>
#include <cstdint>

typedef uint8_t NxU8;
typedef uint16_t NxU16;
typedef uint32_t NxU32;
typedef int32_t NxI32;
typedef float NxF32;
typedef double NxF64;
typedef float NxReal;

typedef NxU16 NxActorGroup;      // selects which actor pairs are reported
typedef NxU16 NxCollisionGroup;  // shape group, 0 to 31: selects which shapes collide
typedef NxU16 NxMaterialIndex;   // 0 is the scene's default material

#define NX_MAX_F32 FLT_MAX

// The one version word the layer answers to: 2.8.1.
#define NX_PHYSICS_SDK_VERSION 0x02080100u

// Time given to a body before it may fall asleep, 20 steps of 0.02 s.
#define NX_SLEEP_INTERVAL (20.0f * 0.02f)

// Shape groups are 0 to 31: one bit each in a 32-bit mask.
#define NX_NUM_SHAPE_GROUPS 32

enum NxSDKCreateError {
    NXCE_NO_ERROR = 0,
    NXCE_PHYSX_NOT_FOUND = 1,
    NXCE_WRONG_VERSION = 2,
    NXCE_DESCRIPTOR_INVALID = 3,
};

// Error codes given to NxUserOutputStream::reportError. Codes from
// NXE_DB_INFO up are informational.
enum NxErrorCode {
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208,
};

enum NxAssertResponse {
    NX_AR_CONTINUE = 0,
    NX_AR_IGNORE = 1,
    NX_AR_BREAKPOINT = 2,
};

// SDK parameters (NxPhysicsSDK::setParameter). Only the numbers listed are
// accepted; the visualisation ones fill the debug renderable, the sleep
// velocities and maximum angular velocity are body defaults. The others are
// stored and read back only: Bullet's collision margins (nx_shape.cpp) take
// the place of the skin width.
enum NxParameter {
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_VISUALIZATION_SCALE = 9,
    NX_VISUALIZE_WORLD_AXES = 10,
    NX_VISUALIZE_BODY_AXES = 11,
    NX_VISUALIZE_CONTACT_POINT = 33,
    NX_VISUALIZE_CONTACT_NORMAL = 34,
    NX_VISUALIZE_ACTOR_AXES = 37,
    NX_VISUALIZE_COLLISION_AABBS = 38,
    NX_VISUALIZE_COLLISION_SHAPES = 39,
    NX_PARAMS_NUM_VALUES = 64,
};

enum NxSimulationType {
    NX_SIMULATION_SW = 0,
    NX_SIMULATION_HW = 1,
};

enum NxTimeStepMethod {
    NX_TIMESTEP_FIXED = 0,
    NX_TIMESTEP_VARIABLE = 1,
};

enum NxSimulationStatus {
    NX_RIGID_BODY_FINISHED = 1 << 0,
    NX_ALL_FINISHED = 0xFFFFFFFF,
};

// Actor-group pair flags and the event word of a contact report.
enum NxContactPairFlag {
    NX_IGNORE_PAIR = 1 << 0,
    NX_NOTIFY_ON_START_TOUCH = 1 << 1,
    NX_NOTIFY_ON_END_TOUCH = 1 << 2,
    NX_NOTIFY_ON_TOUCH = 1 << 3,
    NX_NOTIFY_ALL = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH,
};

// Trigger flags share the low bits of a shape's flag word.
enum NxTriggerFlag {
    NX_TRIGGER_ON_ENTER = 1 << 0,
    NX_TRIGGER_ON_LEAVE = 1 << 1,
    NX_TRIGGER_ON_STAY = 1 << 2,
    NX_TRIGGER_ENABLE = NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE | NX_TRIGGER_ON_STAY,
};

enum NxShapeFlag {
    NX_SF_TRIGGER_ON_ENTER = NX_TRIGGER_ON_ENTER,
    NX_SF_TRIGGER_ON_LEAVE = NX_TRIGGER_ON_LEAVE,
    NX_SF_TRIGGER_ON_STAY = NX_TRIGGER_ON_STAY,
    NX_SF_VISUALIZATION = 1 << 3,
    NX_SF_DISABLE_COLLISION = 1 << 4,
    NX_SF_DISABLE_RAYCASTING = 1 << 6,
    NX_SF_DISABLE_RESPONSE = 1 << 12,
    // Accepted and kept for descriptions that name them; this world has no
    // cloth or soft bodies, so they change nothing.
    NX_SF_CLOTH_TWOWAY = 1 << 17,
    NX_SF_SOFTBODY_TWOWAY = 1 << 18,
};

enum NxActorFlag {
    NX_AF_DISABLE_COLLISION = 1 << 0,
    NX_AF_DISABLE_RESPONSE = 1 << 1,
};

enum NxBodyFlag {
    NX_BF_DISABLE_GRAVITY = 1 << 0,
    NX_BF_FROZEN_POS_X = 1 << 1,
    NX_BF_FROZEN_POS_Y = 1 << 2,
    NX_BF_FROZEN_POS_Z = 1 << 3,
    NX_BF_FROZEN_ROT_X = 1 << 4,
    NX_BF_FROZEN_ROT_Y = 1 << 5,
    NX_BF_FROZEN_ROT_Z = 1 << 6,
    NX_BF_FROZEN_POS = NX_BF_FROZEN_POS_X | NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_POS_Z,
    NX_BF_FROZEN_ROT = NX_BF_FROZEN_ROT_X | NX_BF_FROZEN_ROT_Y | NX_BF_FROZEN_ROT_Z,
    NX_BF_FROZEN = NX_BF_FROZEN_POS | NX_BF_FROZEN_ROT,
};

enum NxForceMode {
    NX_FORCE = 0,            // mass × distance / time², applied over the next step
    NX_IMPULSE = 1,          // mass × distance / time, applied at once
    NX_VELOCITY_CHANGE = 2,  // distance / time, applied at once
    NX_ACCELERATION = 5,     // distance / time², applied over the next step
};

enum NxShapeType {
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
};

enum NxShapesType {
    NX_STATIC_SHAPES = 1 << 0,
    NX_DYNAMIC_SHAPES = 1 << 1,
    NX_ALL_SHAPES = NX_STATIC_SHAPES | NX_DYNAMIC_SHAPES,
};

// Hint flags of a ray cast and the flags of its hit: which fields are valid.
enum NxRaycastBit {
    NX_RAYCAST_SHAPE = 1 << 0,
    NX_RAYCAST_IMPACT = 1 << 1,
    NX_RAYCAST_NORMAL = 1 << 2,
    NX_RAYCAST_FACE_INDEX = 1 << 3,
    NX_RAYCAST_DISTANCE = 1 << 4,
    NX_RAYCAST_UV = 1 << 5,
    NX_RAYCAST_FACE_NORMAL = 1 << 6,
    NX_RAYCAST_MATERIAL = 1 << 7,
};

enum NxCombineMode {
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

enum NxMaterialFlag {
    NX_MF_ANISOTROPIC = 1 << 0,
    NX_MF_DISABLE_FRICTION = 1 << 4,
    NX_MF_DISABLE_STRONG_FRICTION = 1 << 5,
};

enum NxConvexFlags {
    NX_CF_FLIPNORMALS = 1 << 0,
    NX_CF_16_BIT_INDICES = 1 << 1,
    NX_CF_COMPUTE_CONVEX = 1 << 2,
};

enum NxMeshFlags {
    NX_MF_FLIPNORMALS = 1 << 0,
    NX_MF_16_BIT_INDICES = 1 << 1,
};

enum NxHeightFieldAxis {
    NX_NOT_HEIGHTFIELD = 0,
};
