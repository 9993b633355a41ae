#include "engine/ge_camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "physics/physics_groups.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

GeCamera* camera = nullptr;
GeCamera* mouseCamera = nullptr;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMinPitch = -1.2566371f;   // -72 degrees: the eye below the target
constexpr float kMaxPitch = 0.9424778f;    // 54 degrees: looking down on the target
constexpr int kWheelLimit = 50;            // clicks either way
constexpr double kZoomPerClick = 0.06;
constexpr float kMinDistance = 2.0f;        // the zoom never brings the eye nearer than this
// Near enough that a tire the eye has been pulled up to stays whole; the
// near face then reaches no more than 0.053 to the side of the line of sight.
constexpr double kNearPlane = 0.1;
// The eye stays this far in front of the first surface on its ray, and at
// least kSurfaceClearance off that surface's plane, so that the near face
// never reaches through it, even when the ray meets it at a slant.
constexpr float kSurfaceMargin = 0.2f;
constexpr float kSurfaceClearance = 0.1f;
// The share of the picture the vehicle may cover before it is left undrawn.
constexpr float kCrowdedShare = 0.25f;

float degrees(float radians) { return radians * 180.0f / kPi; }

struct Plane {
    NxVec3 normal;
    float d;
};

// Row i of a column-major 4x4 matrix.
void row(const float* m, int i, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = m[i + 4 * j];
}

// a + sign * b, divided by the length of its normal.
Plane planeOf(const float a[4], const float b[4], float sign) {
    Plane p{NxVec3(a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2]), a[3] + sign * b[3]};
    const float length = p.normal.magnitude();
    p.normal = p.normal / length;
    p.d /= length;
    return p;
}

// The point where three planes meet.
NxVec3 intersectPlanes(const Plane& a, const Plane& b, const Plane& c) {
    const NxVec3 bc = b.normal.cross(c.normal);
    const NxVec3 ca = c.normal.cross(a.normal);
    const NxVec3 ab = a.normal.cross(b.normal);
    const float denominator = a.normal.dot(bc);
    return -(bc * a.d + ca * b.d + ab * c.d) / denominator;
}

}  // namespace

GeCamera::GeCamera(float fovY, float aspect, float followDistance, float farPlaneDistance)
    : zoomOffset(0.0f),
      distance(followDistance),
      baseDistance(followDistance),
      farPlane(farPlaneDistance),
      pitch(0.3f),
      yaw(0.0f),
      posedPitch(pitch),
      posedYaw(yaw),
      yawInterpolator(nullptr),
      zoomInterpolator(nullptr),
      orientationInterpolator(nullptr),
      orientationMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      frustumShape(nullptr),
      frustumActor(nullptr) {
    const double halfFov = double(fovY) * 0.5 * M_PI / 180.0;
    const double halfHeight = std::tan(halfFov), halfWidth = halfHeight * aspect;
    nearReach = static_cast<float>(kNearPlane * std::sqrt(1.0 + halfHeight * halfHeight + halfWidth * halfWidth));
    pictureArea = static_cast<float>(4.0 * halfHeight * halfWidth);

    glfw2::setMouseWheel(0);

    zoomInterpolator = new Interpolator(&zoomOffset);
    yawInterpolator = new Interpolator(&yaw);
    orientationInterpolator = new SlerpInterpolator(&orientation);

    NxBodyDesc body;
    body.mass = 1.0f;
    body.flags |= NX_BF_DISABLE_GRAVITY;
    NxActorDesc actorDesc;
    actorDesc.flags = NX_AF_DISABLE_RESPONSE;
    actorDesc.body = &body;
    actorDesc.group = kFrustumActorGroup;
    actorDesc.userData = this;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, aspect, kNearPlane, farPlane + 1.0);
    glMatrixMode(GL_MODELVIEW);

    // Without a frustum there is no culling and no lights in view, but the
    // camera still follows and draws.
    NxConvexShapeDesc* shapeDesc = buildFrustumShape();
    if (shapeDesc != nullptr && shapeDesc->meshData != nullptr) {
        actorDesc.shapes.push_back(shapeDesc);
        frustumActor = physXWrapper.scene->createActor(actorDesc);
        if (frustumActor != nullptr) frustumShape = frustumActor->getShapes()[0];
    }
    delete shapeDesc;

    updateSelf();
}

GeCamera::~GeCamera() {
    delete orientationInterpolator;
    delete yawInterpolator;
    delete zoomInterpolator;
}

NxConvexShapeDesc* GeCamera::buildFrustumShape() {
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    float r0[4], r1[4], r2[4], r3[4];
    row(projection, 0, r0);
    row(projection, 1, r1);
    row(projection, 2, r2);
    row(projection, 3, r3);
    const Plane right = planeOf(r3, r0, -1.0f);
    const Plane left = planeOf(r3, r0, 1.0f);
    const Plane bottom = planeOf(r3, r1, 1.0f);
    const Plane top = planeOf(r3, r1, -1.0f);
    const Plane farFace = planeOf(r3, r2, -1.0f);
    const Plane nearFace = planeOf(r3, r2, 1.0f);

    const NxVec3 corners[8] = {
        intersectPlanes(nearFace, top, left),    intersectPlanes(nearFace, top, right),
        intersectPlanes(nearFace, bottom, right), intersectPlanes(nearFace, bottom, left),
        intersectPlanes(farFace, top, left),     intersectPlanes(farFace, top, right),
        intersectPlanes(farFace, bottom, right),  intersectPlanes(farFace, bottom, left),
    };
    static const uint32_t triangles[12][3] = {
        {0, 1, 2}, {0, 2, 3}, {1, 5, 2}, {2, 5, 6}, {0, 5, 1}, {0, 4, 5},
        {0, 3, 4}, {3, 7, 4}, {2, 6, 3}, {3, 6, 7}, {5, 4, 6}, {4, 7, 6},
    };
    NxConvexMeshDesc mesh;
    mesh.numVertices = 8;
    mesh.numTriangles = 12;
    mesh.pointStrideBytes = 3 * sizeof(float);
    mesh.triangleStrideBytes = 3 * sizeof(uint32_t);
    mesh.points = corners;
    mesh.triangles = triangles;
    mesh.flags = 0;

    NxConvexShapeDesc* shape = physXWrapper.cookConvexShape(mesh);
    if (shape == nullptr) return nullptr;
    // The frustum touches things but pushes nothing, and the camera's own
    // ray must not stop at it.
    shape->shapeFlags &= ~NX_SF_VISUALIZATION;
    shape->shapeFlags |= NX_SF_DISABLE_RESPONSE | NX_SF_DISABLE_RAYCASTING;
    shape->group = kFrustumShapeGroup;
    // Eye coordinates look down -Z with +Y up; the actor's frame looks down
    // +Y with +Z up, the eye baseDistance behind the target.
    const float angle = kPi / 2.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    shape->localPose = NxMat34(NxMat33(NxVec3(1, 0, 0), NxVec3(0, c, -s), NxVec3(0, s, c)),
                               NxVec3(0, -baseDistance, 0));
    return shape;
}

void GeCamera::enter() {
    glLoadIdentity();
    gluLookAt(0, -distance, 0, 0, 0, 0, 0, 0, 1);
    glRotatef(degrees(posedPitch), 1, 0, 0);
    glRotatef(degrees(posedYaw), 0, 0, -1);
    glMultMatrixf(orientationMatrix);
    glTranslatef(translation.x, translation.y, translation.z);
}

bool GeCamera::isTooNear(const NxVec3& centre, float radius) const {
    const float squared = (centre - eyePosition).magnitudeSquared();
    const float touching = radius + nearReach;
    if (squared < touching * touching) return true;
    // Seen from d away, a sphere of radius r looks like a disc of radius
    // r / sqrt(d² − r²) on the plane one unit ahead, where the picture
    // covers pictureArea. The line is drawn at a quarter: a little nearer,
    // the black tire spans the picture's whole height, and its shadow below
    // it turns those columns into one black band.
    const float r2 = radius * radius;
    return kCrowdedShare * pictureArea * (squared - r2) < kPi * r2;
}

void GeCamera::updateSelf() {
    int wheel = glfw2::getMouseWheel();
    if (wheel > kWheelLimit) {
        glfw2::setMouseWheel(kWheelLimit);
        wheel = kWheelLimit;
    } else if (wheel < -kWheelLimit) {
        glfw2::setMouseWheel(-kWheelLimit);
        wheel = -kWheelLimit;
    }
    // Restarted every step: the zoom closes a sixteenth of its gap per step.
    zoomInterpolator->setTarget(static_cast<float>(wheel * kZoomPerClick));

    orientationInterpolator->step();
    yawInterpolator->step();
    zoomInterpolator->step();

    // The view is drawn with these angles until the next step, whatever the
    // mouse does meanwhile: the distance below was found for them.
    posedPitch = pitch;
    posedYaw = yaw;
    const NxQuat yawTurn(0, 0, -std::sin(posedYaw / 2), std::cos(posedYaw / 2));
    const NxQuat pitchTurn(std::sin(posedPitch / 2), 0, 0, std::cos(posedPitch / 2));
    const NxQuat view = pitchTurn * yawTurn * orientation;
    const NxQuat viewToWorld(-view.x, -view.y, -view.z, view.w);

    const float x = orientation.x, y = orientation.y, z = orientation.z, w = orientation.w;
    float* m = orientationMatrix;
    m[0] = 1 - 2 * (y * y + z * z);
    m[4] = 2 * (x * y - z * w);
    m[8] = 2 * (x * z + y * w);
    m[1] = 2 * (x * y + z * w);
    m[5] = 1 - 2 * (x * x + z * z);
    m[9] = 2 * (y * z - x * w);
    m[2] = 2 * (x * z - y * w);
    m[6] = 2 * (y * z + x * w);
    m[10] = 1 - 2 * (x * x + y * y);

    if (frustumActor != nullptr) {
        translation = -frustumActor->getGlobalPosition();
        frustumActor->setGlobalOrientationQuat(viewToWorld);
    }

    const NxVec3 target = -translation;
    NxVec3 direction = viewToWorld.rot(NxVec3(0, -1, 0));
    direction.normalize();

    distance = baseDistance - zoomOffset;
    if (!(distance > kMinDistance)) distance = kMinDistance;

    // Level geometry between the target and the eye pulls the eye in, to
    // just in front of the first surface, even nearer than the minimum: an
    // eye on or behind a wall or the floor shows the void beyond it.
    NxRaycastHit hit;
    const NxShape* blocker = physXWrapper.scene->raycastClosestShape(
        NxRay(target, direction), NX_STATIC_SHAPES, hit, shapeGroupMask(kCollisionShapeGroup), NX_MAX_F32, 0xffffffff,
        nullptr, nullptr);
    if (blocker != nullptr && (hit.flags & NX_RAYCAST_DISTANCE)) {
        float back = kSurfaceMargin;
        // A slanting ray needs more of its length to keep the eye off the plane.
        const float facing = (hit.flags & NX_RAYCAST_NORMAL) ? -hit.worldNormal.dot(direction) : 0.0f;
        if (facing > 0.0f) back = std::max(back, kSurfaceClearance / facing);
        // A surface that near the target takes the eye halfway to it.
        const float clear = std::max(hit.distance - back, hit.distance * 0.5f);
        if (clear < distance) distance = clear;
    }

    if (frustumShape != nullptr) frustumShape->setLocalPosition(NxVec3(0, -distance, 0));

    const NxVec3 origin = frustumActor != nullptr ? frustumActor->getGlobalPosition() : target;
    eyePosition = origin + direction * distance;
}

void GeCamera::rotate(float dx, float dy) {
    GeCamera* self = mouseCamera;
    if (self == nullptr) return;
    self->yaw = std::fmod(self->yaw + dx, kTwoPi);
    const float p = self->pitch + dy;
    if (!(p > kMinPitch)) {
        self->pitch = kMinPitch;
    } else if (p >= kMaxPitch) {
        self->pitch = kMaxPitch;
    } else {
        self->pitch = p;
    }
    // Start and target are the new yaw: the turn holds, and a steering swing stops.
    self->yawInterpolator->setTarget(self->yaw);
}

void GeCamera::followSteerAngle(float steerAngle) {
    GeCamera* self = camera;
    if (self == nullptr) return;
    const float angle = std::fmod(steerAngle, kTwoPi);
    // Swing the short way round: at most one turn's shift of the current yaw.
    if (angle - self->yaw > kPi) {
        self->yaw += kTwoPi;
    } else if (self->yaw - angle > kPi) {
        self->yaw -= kTwoPi;
    }
    self->yawInterpolator->setTarget(angle);
}

void GeCamera::turnOrientation(NxQuat q) {
    GeCamera* self = camera;
    if (self == nullptr) return;
    self->orientationInterpolator->setTarget(self->orientationInterpolator->target * q);
}
