/*
 * Uploads a mesh record's corners into one vertex buffer when the first handle is made, draws them
 * by the path the settings name at each call, and frees the shared OpenGL objects and arrays with
 * the last handle. The buffer holds positions, then normals, then texture coordinates, each block
 * packed as doubles, and drawVertexBuffer finds the blocks from the stored normals offset. Each
 * handle also owns its per-light shadow tables.
 */
#include "engine/mesh_geometry.h"

#include <cstdint>

#include "engine/settings.h"

namespace {

// A byte offset into the bound vertex buffer, in the pointer form the array
// calls take.
const void* bufferOffset(uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

MeshGeometry::MeshGeometry(MeshData* record) : data(record) {
    // The buffer is sized by vertexCount, while every draw path walks drawCount corners.
    const GLsizeiptrARB n = record->vertexCount;
    record->refCount = 1;
    // Three doubles of 8 bytes per corner: for 300 corners the normals start at byte 7200.
    record->normalsOffset = static_cast<int32_t>(n * 24);
    record->displayList = glGenLists(1);
    record->compiledRenderMode = 255;
    createShadowTables();

    // Filled once and never written again; the hint is what the game always used.
    glGenBuffersARB(1, &record->vbo);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, record->vbo);
    // 48 bytes a corner for positions and normals, 64 with the two texture doubles: 19200 bytes
    // for 300 textured corners.
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, (record->texCoords ? 64 : 48) * n, nullptr,
                    GL_STREAM_DRAW_ARB);
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 24 * n, record->positions);
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 24 * n, 24 * n, record->normals);
    if (record->texCoords) glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 48 * n, 16 * n, record->texCoords);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

MeshGeometry::MeshGeometry(const MeshGeometry& source) : data(source.data) {
    // The copy's caches start empty with validMask 0, so its first shadow pass rebuilds them.
    ++data->refCount;
    createShadowTables();
}

void MeshGeometry::createShadowTables() {
    // Value-initialised, so every slot starts null; the shadow draw functions skip null slots and
    // the destructor's delete[] of them does nothing.
    extruded = new double*[MAX_SHADOW_LIGHTS]();
    facing = new uint8_t*[MAX_SHADOW_LIGHTS]();
    silhouettes = new std::list<SilhouetteEdge>[MAX_SHADOW_LIGHTS];
    validMask = 0;
}

MeshGeometry::~MeshGeometry() {
    // Everything the record names is freed before the record itself, which is read for the buffer,
    // list and array pointers.
    if (--data->refCount == 0) {
        glDeleteBuffersARB(1, &data->vbo);
        glDeleteLists(data->displayList, 1);
        deleteMeshArrays(*data);
        delete data;
    }
    // The per-light caches are this handle's own and are freed whether or not the record survives.
    for (int i = 0; i < MAX_SHADOW_LIGHTS; ++i) {
        delete[] extruded[i];
        delete[] facing[i];
    }
    delete[] extruded;
    delete[] facing;
    delete[] silhouettes;
}

void MeshGeometry::draw() {
    const uint8_t mode = settings.renderMode;
    if (mode == 1) {
        drawVertexArrays();
    } else if (mode == 2) {
        drawVertexBuffer();
    } else if (settings.flags & FLAG_DISPLAY_LISTS) {
        // The list belongs to the shared record: the first handle to get here
        // compiles it and every copy calls it. Mode 0 stores 0 and so compiles
        // once; the modes from 3 up store themselves and compile on every draw.
        if (data->compiledRenderMode != 0) {
            glNewList(data->displayList, GL_COMPILE);
            drawImmediate();
            glEndList();
            // The initial 255 is never 0, so the first display-list draw always compiles.
            data->compiledRenderMode = mode;
        }
        glCallList(data->displayList);
    } else {
        drawImmediate();
    }
}

void MeshGeometry::drawImmediate() {
    const double* positions = data->positions;
    const double* normals = data->normals;
    const double* texCoords = data->texCoords;
    const uint32_t count = data->drawCount;
    glBegin(GL_TRIANGLES);
    // Texture coordinate and normal go first: glVertex3dv emits the vertex with the attributes
    // current at that moment.
    if (texCoords) {
        for (uint32_t i = 0; i < count; ++i) {
            glTexCoord2dv(texCoords + 2 * i);
            glNormal3dv(normals + 3 * i);
            glVertex3dv(positions + 3 * i);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            glNormal3dv(normals + 3 * i);
            glVertex3dv(positions + 3 * i);
        }
    }
    glEnd();
}

void MeshGeometry::drawVertexArrays() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (data->texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_DOUBLE, 0, data->texCoords);
    }
    glVertexPointer(3, GL_DOUBLE, 0, data->positions);
    glNormalPointer(GL_DOUBLE, 0, data->normals);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(data->drawCount));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (data->texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void MeshGeometry::drawVertexBuffer() {
    // Texture coordinates sit at twice the normals offset, 48 bytes a corner, matching the upload
    // in the constructor.
    const uintptr_t normalsOffset = static_cast<uint32_t>(data->normalsOffset);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, data->vbo);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (data->texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_DOUBLE, 0, bufferOffset(2 * normalsOffset));
    }
    glVertexPointer(3, GL_DOUBLE, 0, bufferOffset(0));
    glNormalPointer(GL_DOUBLE, 0, bufferOffset(normalsOffset));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(data->drawCount));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (data->texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Unbinding lets drawVertexArrays pass client pointers as addresses rather than buffer
    // offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}
