/*
 * Implements the mesh nodes. poseToMatrix turns a physics pose into the OpenGL matrix that
 * renderWithLocalPose and renderSubMeshShadowVolume load. GeAnimator precomputes a fixed rotation
 * that update multiplies onto localPose each physics step. GeMesh walks its owned sub-mesh list
 * for drawing, updating, shadow invalidation and copying, and an animated turn stales the shadow
 * caches of its whole sub-tree as the pose changes.
 */
#include "engine/ge_mesh.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/texture.h"

// Transposes the rotation into columns: element [4·column + row] takes M[row][column], so
// matrix[1] is M21 and matrix[4] is M12.
void poseToMatrix(const NxMat34& pose, float matrix[16]) {
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) matrix[4 * column + row] = pose.M.M[row][column];
        matrix[4 * column + 3] = 0.0f;
    }
    matrix[12] = pose.t.x;
    matrix[13] = pose.t.y;
    matrix[14] = pose.t.z;
    matrix[15] = 1.0f;
}

namespace {

// Half of the 10-degree step: the float nearest to 5 degrees in radians.
constexpr float HALF_STEP = 0.0872664600610733f;

// q·r, q on the left, in single precision.
NxQuat hamilton(const NxQuat& q, const NxQuat& r) {
    return NxQuat(q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y,
                  q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
                  q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w,
                  q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z);
}

}  // namespace

GeAnimator::GeAnimator(float* rotation, int32_t flags) : target(rotation), axisFlags(flags) {
    const float s = std::sin(HALF_STEP);
    const float c = std::cos(HALF_STEP);
    NxQuat q(0.0f, 0.0f, 0.0f, 1.0f);
    // Each set axis contributes a half-angle quaternion (sin 5°, cos 5°), a 10-degree turn,
    // multiplied in the fixed order X, Y, Z: with AXIS_X|AXIS_Z the increment is qX·qZ, and
    // reordering these lines changes the combined turn.
    if (flags & AXIS_X) q = hamilton(q, NxQuat(s, 0.0f, 0.0f, c));
    if (flags & AXIS_Y) q = hamilton(q, NxQuat(0.0f, s, 0.0f, c));
    if (flags & AXIS_Z) q = hamilton(q, NxQuat(0.0f, 0.0f, s, c));
    // The unit-quaternion-to-matrix formula; with no axis set q stays the identity, though
    // attachAnimator never builds an animator for flags 0.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Written out term by term so that the rounding is the same on every build.
    increment.M[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    increment.M[0][1] = 2.0f * x * y - 2.0f * w * z;
    increment.M[0][2] = 2.0f * x * z + 2.0f * w * y;
    increment.M[1][0] = 2.0f * x * y + 2.0f * w * z;
    increment.M[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    increment.M[1][2] = 2.0f * y * z - 2.0f * w * x;
    increment.M[2][0] = 2.0f * x * z - 2.0f * w * y;
    increment.M[2][1] = 2.0f * y * z + 2.0f * w * x;
    increment.M[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

GeMesh::GeMesh(MeshData* data) : geometry(new MeshGeometry(data)) {}

GeMesh::GeMesh(const GeMesh& source)
    : GeNode(), std::list<GeMesh*>(), geometry(new MeshGeometry(*source.geometry)),
      texture(source.texture), material(source.material) {
    // Rebuilt from the axes alone, so the new animator targets this copy's localPose rather than
    // the source's.
    if (source.animator != nullptr) attachAnimator(source.animator->axisFlags);
    // Recursive: each sub-mesh copy copies its own sub-meshes in turn.
    for (const GeMesh* subMesh : source) push_back(new GeMesh(*subMesh));
}

GeMesh::~GeMesh() {
    // The list holds raw pointers, so the meshes are deleted here before clear frees the nodes.
    for (GeMesh* subMesh : *this) delete subMesh;
    clear();
    delete animator;
    delete geometry;
}

void GeMesh::attachAnimator(int32_t flags) {
    // Deleting first keeps a repeated attach from leaking; the new animator targets the same
    // localPose, so turns already applied remain.
    delete animator;
    animator = flags != 0 ? new GeAnimator(&localPose.M.M[0][0], flags) : nullptr;
}

void GeMesh::invalidateShadows() {
    geometry->validMask = 0;
    for (GeMesh* subMesh : *this) subMesh->invalidateShadows();
}

void GeMesh::drawOwnGeometry() {
    material.apply();
    if (texture != nullptr) {
        texture->bind();
    } else {
        // Unbinding keeps the previous mesh's texture off an untextured one.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    geometry->draw();
}

void GeMesh::render() {
    drawOwnGeometry();
    for (GeMesh* subMesh : *this) {
        if (subMesh->visible) subMesh->render();
    }
}

void GeMesh::renderWithLocalPose() {
    glPushMatrix();
    // worldMatrix is scratch, valid only until the next pose conversion overwrites it.
    poseToMatrix(localPose, worldMatrix);
    glMultMatrixf(worldMatrix);
    drawOwnGeometry();
    for (GeMesh* subMesh : *this) {
        if (subMesh->visible) subMesh->renderWithLocalPose();
    }
    glPopMatrix();
}

void GeMesh::update() {
    if (animator != nullptr) {
        invalidateShadows();
        // R = R · increment, the increment on the right: a turn about the
        // mesh's own axes.
        NxMat33 rotation;
        // With one axis set the pose advances 10° per step, so after 36 steps it is back where it
        // began, up to rounding.
        rotation.setRowMajor(animator->target);
        const NxMat33 turned = rotation * animator->increment;
        turned.getRowMajor(animator->target);
    }
    // Runs after the turn, so subclasses see this step's pose.
    updateSelf();
    for (GeMesh* subMesh : *this) subMesh->update();
}

void GeMesh::renderShadowVolume(Light*) {}

void GeMesh::renderSubMeshShadowVolume(Light* light, NxMat34 parentPose) {
    NxMat34 pose;
    // pose = parentPose · localPose; each level passes its combined pose down, so nested
    // sub-meshes compose every ancestor's local pose.
    pose.multiply(parentPose, localPose);
    poseToMatrix(pose, worldMatrix);
    geometry->drawShadowVolume(worldMatrix, light);
    for (GeMesh* subMesh : *this) subMesh->renderSubMeshShadowVolume(light, pose);
}
