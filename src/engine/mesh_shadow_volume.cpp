// The geometry of a mesh's depth-fail shadow volume for one light: which
// triangles face the light, the silhouette between them and the others, the
// silhouette pushed away from the light, and the three parts drawn from those
// caches. Everything is in the mesh's object space and in single precision,
// so that both stencil passes of a frame, and every later frame until the
// mesh moves, reuse one build.
//
// Why the caps: with depth-fail counting the eye may sit inside a volume, so
// each volume must be closed. The light-facing triangles close its near end
// and a fan over the extruded silhouette its far end; extruding a fixed 300
// units (not to infinity) keeps every point finite for the far cap.
#include "engine/mesh_geometry.h"

#include <cassert>
#include <cmath>

#include "engine/light.h"

namespace {

struct Vec3f {
    float x, y, z;
};

Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3f cornerAsFloat(const double* positions, int32_t corner) {
    const double* p = positions + 3 * static_cast<size_t>(corner);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Corner b minus corner a, subtracted in double and then rounded.
Vec3f cornerDifference(const double* positions, uint32_t a, uint32_t b) {
    const double* pa = positions + 3 * static_cast<size_t>(a);
    const double* pb = positions + 3 * static_cast<size_t>(b);
    return {static_cast<float>(pb[0] - pa[0]), static_cast<float>(pb[1] - pa[1]),
            static_cast<float>(pb[2] - pa[2])};
}

bool validLight(int light) { return light >= 0 && light < MAX_SHADOW_LIGHTS; }

}  // namespace

void MeshGeometry::buildSilhouette(float x, float y, float z, int light) {
    assert(validLight(light));
    if (!validLight(light)) return;
    const Vec3f lightPosition = {x, y, z};
    const double* positions = data->positions;
    const uint32_t triangleCount = data->drawCount / 3;

    silhouettes[light].clear();
    delete[] facing[light];
    facing[light] = new uint8_t[triangleCount];
    // An extrusion of an older silhouette must never be drawn with this one.
    delete[] extruded[light];
    extruded[light] = nullptr;

    uint8_t* flags = facing[light];
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t a = 3 * t;
        const Vec3f normal = cross(cornerDifference(positions, a, a + 1),
                                   cornerDifference(positions, a, a + 2));
        // The light on the side the counter-clockwise normal points to, or in
        // the plane: the triangle faces it. A NaN product leaves it facing away.
        const bool facesLight =
            dot(cornerAsFloat(positions, a) - lightPosition, normal) <= 0.0f &&
            dot(cornerAsFloat(positions, a + 1) - lightPosition, normal) <= 0.0f &&
            dot(cornerAsFloat(positions, a + 2) - lightPosition, normal) <= 0.0f;
        flags[t] = facesLight ? 0 : 1;
    }

    // A missing neighbour (-1, an open border) counts as facing away, so the
    // border of a lit open surface closes its volume; an edge with no triangle
    // at all never differs from itself. Indices outside the mesh count as
    // missing, and an edge whose ends lie outside the corners is passed over.
    auto facingFlag = [&](int32_t triangle) -> uint8_t {
        if (triangle < 0 || static_cast<uint32_t>(triangle) >= triangleCount) return 1;
        return flags[triangle];
    };
    auto validCorner = [&](int32_t corner) {
        return corner >= 0 && static_cast<uint32_t>(corner) < data->drawCount;
    };
    for (uint32_t k = 0; k < data->edgeCount; ++k) {
        const SilhouetteEdge& edge = data->edges[k];
        const uint8_t first = facingFlag(edge.triangle0);
        if (first == facingFlag(edge.triangle1)) continue;
        if (!validCorner(edge.end0) || !validCorner(edge.end1)) continue;
        // Along the winding of the triangle that faces away.
        if (first == 1) {
            silhouettes[light].push_back({edge.end0, edge.end1, -1, -1});
        } else {
            silhouettes[light].push_back({edge.end1, edge.end0, -1, -1});
        }
    }
}

void MeshGeometry::extrudeSilhouette(float x, float y, float z, int light) {
    assert(validLight(light));
    if (!validLight(light)) return;
    const Vec3f lightPosition = {x, y, z};
    delete[] extruded[light];
    extruded[light] = new double[8 * silhouettes[light].size()];

    double* out = extruded[light];
    for (const SilhouetteEdge& entry : silhouettes[light]) {
        for (int32_t corner : {entry.end0, entry.end1}) {
            const Vec3f p = cornerAsFloat(data->positions, corner);
            Vec3f d = p - lightPosition;
            const float length = std::sqrt(dot(d, d));
            // A corner at the light's position stays where it is.
            if (length != 0.0f) {
                const float inverse = 1.0f / length;
                d = {d.x * inverse, d.y * inverse, d.z * inverse};
            }
            *out++ = p.x + SHADOW_EXTRUSION * d.x;
            *out++ = p.y + SHADOW_EXTRUSION * d.y;
            *out++ = p.z + SHADOW_EXTRUSION * d.z;
            *out++ = 1.0;
        }
    }
}

void MeshGeometry::drawSilhouetteSides(int light) {
    if (!validLight(light) || extruded[light] == nullptr) return;
    const double* ends = extruded[light];
    glBegin(GL_QUADS);
    for (const SilhouetteEdge& entry : silhouettes[light]) {
        glVertex3dv(data->positions + 3 * static_cast<size_t>(entry.end0));
        glVertex3dv(data->positions + 3 * static_cast<size_t>(entry.end1));
        glVertex4dv(ends + 4);
        glVertex4dv(ends);
        ends += 8;
    }
    glEnd();
}

void MeshGeometry::drawNearCap(int light) {
    if (!validLight(light) || facing[light] == nullptr) return;
    const uint8_t* flags = facing[light];
    const uint32_t triangleCount = data->drawCount / 3;
    glBegin(GL_TRIANGLES);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (flags[t] != 0) continue;
        const double* corners = data->positions + 9 * static_cast<size_t>(t);
        glVertex3dv(corners);
        glVertex3dv(corners + 3);
        glVertex3dv(corners + 6);
    }
    glEnd();
}

void MeshGeometry::drawFarCap(int light) {
    if (!validLight(light) || extruded[light] == nullptr) return;
    const double* ends = extruded[light];
    const size_t count = silhouettes[light].size();
    glBegin(GL_TRIANGLES);
    for (size_t k = 1; k < count; ++k) {
        glVertex3dv(ends);
        glVertex3dv(ends + 8 * k);
        glVertex3dv(ends + 8 * k + 4);
    }
    glEnd();
}

void MeshGeometry::drawShadowVolume(const float* worldMatrix, Light* light) {
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    renderVolume(worldMatrix, light);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    renderVolume(worldMatrix, light);
}

void MeshGeometry::renderVolume(const float* worldMatrix, Light* light) {
    const int index = light->glLight - GL_LIGHT0;
    assert(validLight(index));
    // A light without an OpenGL light has no cache slot and casts no volume.
    if (!validLight(index)) return;

    glPushMatrix();
    glMultMatrixf(worldMatrix);

    // The light into object space: A⁻¹ · (p − t), A the matrix's rotation
    // part inverted by cofactors; a singular A counts as the identity.
    const float* m = worldMatrix;
    const float a00 = m[0], a01 = m[4], a02 = m[8];
    const float a10 = m[1], a11 = m[5], a12 = m[9];
    const float a20 = m[2], a21 = m[6], a22 = m[10];
    const float c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
    const float determinant = a00 * c00 + a01 * c01 + a02 * c02;
    const float px = light->position[0] - m[12];
    const float py = light->position[1] - m[13];
    const float pz = light->position[2] - m[14];
    Vec3f local = {px, py, pz};
    if (determinant != 0.0f) {
        const float c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
        const float c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;
        // The inverse is the transposed cofactor matrix over the determinant.
        local = {(c00 * px + c10 * py + c20 * pz) / determinant,
                 (c01 * px + c11 * py + c21 * pz) / determinant,
                 (c02 * px + c12 * py + c22 * pz) / determinant};
    }

    const uint8_t bit = static_cast<uint8_t>(1u << index);
    if (!(validMask & bit)) {
        buildSilhouette(local.x, local.y, local.z, index);
        extrudeSilhouette(local.x, local.y, local.z, index);
        validMask |= bit;
    }
    drawSilhouetteSides(index);
    drawNearCap(index);
    drawFarCap(index);
    glPopMatrix();
}
