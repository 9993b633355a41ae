#pragma once
// The follow camera: a branch whose children are drawn as seen from behind
// the player's vehicle. `enter` loads the view transform; `updateSelf` runs
// once per physics step and moves the eye after the target, smoothing yaw,
// zoom (mouse wheel) and gravity turns over 16 steps. The zoom keeps the eye
// at least 2.0 units from the target; static level geometry between target
// and eye pulls it in, below that minimum if need be, to 0.2 in front of the
// first surface (and 0.1 off its plane), so that neither the eye nor the near
// face of the view lies on or behind a wall or the floor.
// Mouse turns change pitch and yaw at once, but the view is drawn with the
// angles of the last update, for which the distance was found. An eye pulled
// in that close can come within the vehicle: isTooNear tells the vehicle when
// to leave itself out of the picture.
//
// The camera also owns a physics actor shaped like its view frustum (actor
// group 4, userData = the camera): the vehicle puts it on its own position
// each step, the camera turns it and slides the shape to the eye, and the
// contact report of what touches it is the game's view-frustum culling and
// lights-in-view test. The eye position it publishes orders the transparent
// actors back to front.
//
// Main thread only. The constructor needs the OpenGL context and the physics
// scene, and sets the projection matrix: the only place that does.

#include "engine/ge_node.h"
#include "engine/interpolator.h"
#include "platform/physx/nx_physics.h"

class GeCamera : public GeBranch {
public:
    // fovY in degrees; the near plane is 0.1 and the far plane farPlane + 1.0.
    GeCamera(float fovY, float aspect, float followDistance, float farPlane);
    // Frees the child list and the smoothers; the frustum actor stays in the
    // scene and goes with it.
    ~GeCamera() override;
    GeCamera(const GeCamera&) = delete;
    GeCamera& operator=(const GeCamera&) = delete;

    // Loads the view transform into the current (modelview) matrix.
    void enter() override;
    // Whether a sphere about centre comes so near the eye of the last update
    // that drawing what it bounds could show it from inside (the sphere
    // reaches the eye or the near face) or let it crowd the picture (its
    // outline would cover more than a quarter of it).
    bool isTooNear(const NxVec3& centre, float radius) const;
    // One physics step: wheel zoom, smoothers, frustum actor, collision ray, eye.
    void updateSelf() override;

    // Mouse motion, in radians: turns `mouseCamera`'s pitch and yaw at once
    // (yaw wraps within (-2π, 2π), pitch stays within [-72°, 54°]) and stops
    // any steering swing; the view shows the turn from the next update on.
    static void rotate(float dx, float dy);
    // Swings the yaw of `camera` to the steering angle over 16 steps, the
    // short way round.
    static void followSteerAngle(float steerAngle);
    // Turns the target orientation of `camera` by q (after the current
    // target); reached over 16 steps.
    static void turnOrientation(NxQuat q);

    float zoomOffset;         // smoothed zoom, subtracted from the base distance
    float distance;           // target to eye, this step
    float baseDistance;       // the follow distance
    float farPlane;
    NxVec3 translation;       // the negated target position, applied last in the view
    NxQuat orientation;       // smoothed extra turn of the whole view (gravity changes)
    float pitch;              // radians about the camera's X axis; positive raises the eye
    float yaw;                // radians about the vertical; positive carries the eye counter-clockwise
    float posedPitch;         // the pitch and yaw of the last update: the ones the view is drawn with
    float posedYaw;
    Interpolator* yawInterpolator;               // owned
    Interpolator* zoomInterpolator;              // owned
    SlerpInterpolator* orientationInterpolator;  // owned
    float orientationMatrix[16];                 // `orientation` as a column-major OpenGL matrix
    NxShape* frustumShape;    // the frustum actor's only shape; null if cooking failed
    NxVec3 eyePosition;       // world position of the eye, refreshed every step
    NxActor* frustumActor;    // released with the scene; null if it could not be made
    float nearReach;          // eye to a corner of the near face
    float pictureArea;        // the picture's area on a plane one unit ahead of the eye

private:
    // A convex shape description of the current projection's frustum, in
    // the actor's frame with the eye baseDistance behind the target; null
    // when cooking fails. The caller deletes it.
    NxConvexShapeDesc* buildFrustumShape();
};

// The one camera, made by the start-up and deleted by the shutdown; null
// before and after. `camera` follows the steering and gravity; `mouseCamera`
// takes the mouse turns (the start-up points both at the same camera).
extern GeCamera* camera;
extern GeCamera* mouseCamera;
