/*
 * Tests MeshGeometry drawing in a fixed lit, textured scene. Every render path picked by
 * settings.renderMode and FLAG_DISPLAY_LISTS must give the same pixels as immediate mode and leave
 * no client array enabled and no buffer bound. Other tests check the vertex buffer layout
 * (positions, then normals, then texture coordinates, all doubles) and which path each setting
 * takes, seen from the GL state it leaves. They also check when the display list is compiled and
 * when it is only called, and how copies share one reference-counted record whose last holder
 * frees the buffer and the list.
 */
#include "engine/mesh_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "gl_test.h"
#include "mesh_fixtures.h"

namespace {

// One render path setting; name is printed through PrintTo and used as the test name.
struct PathCase {
    const char* name;
    uint8_t renderMode;
    bool displayLists;
};

// Modes 0, 1, 2 and 7, each with and without the list flag; going by OBSERVED_PATHS, the flag
// changes nothing for modes 1 and 2.
const PathCase PATHS[] = {
    {"Immediate", 0, false},     {"VertexArrays", 1, false},   {"VertexBuffer", 2, false},
    {"DisplayList", 0, true},    {"ListEveryDraw", 7, true},   {"Mode7Immediate", 7, false},
    {"ArraysWithListFlag", 1, true}, {"BufferWithListFlag", 2, true},
};

// Found by gtest through argument-dependent lookup, so failure messages show the case by name
// instead of raw bytes.
void PrintTo(const PathCase& path, std::ostream* out) { *out << path.name; }

// Writes the global settings, so a path stays selected for every later draw until changed; only
// FLAG_DISPLAY_LISTS is touched among the flags.
void selectPath(const PathCase& path) {
    settings.renderMode = path.renderMode;
    if (path.displayLists) {
        settings.flags |= FLAG_DISPLAY_LISTS;
    } else {
        settings.flags &= ~FLAG_DISPLAY_LISTS;
    }
}

// rgba holds four bytes per pixel; a pixel counts when its red, green or blue byte is non-zero,
// and alpha at i + 3 is ignored.
size_t litPixels(const std::vector<uint8_t>& rgba) {
    size_t count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i] || rgba[i + 1] || rgba[i + 2]) ++count;
    }
    return count;
}

class MeshDraw : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        // An orthographic box 3.2 by 2.4 units around the origin, with depth from -10 to 10.
        glOrtho(-1.6, 1.6, -1.2, 1.2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // A w of 0 makes LIGHT0 directional, so shading depends on each normal and not on the
        // vertex position.
        const GLfloat direction[4] = {0.3f, 0.2f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glEnable(GL_TEXTURE_2D);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // An 8x8 checker of white and orange texels.
        std::vector<uint8_t> texels;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool white = (x + y) % 2 == 0;
                // Texels with even x + y are white (255, 255, 255), the others orange (255, 128,
                // 0): (0, 0) is white, (1, 0) orange.
                texels.insert(texels.end(), {255, uint8_t(white ? 255 : 128), uint8_t(white ? 255 : 0)});
            }
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only level 0 is uploaded, so the default mipmapping minification filter would leave the
        // texture incomplete; NEAREST avoids that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    }
    void TearDown() override {
        // Undoes what SetUp enabled before GlTest's own teardown, so later tests start from the
        // fixture's base state.
        glDeleteTextures(1, &texture);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        GlTest::TearDown();
    }

    // glFinish waits until the draw has completed before readColor reads the pixels back.
    static std::vector<uint8_t> drawOnce(MeshGeometry& geometry) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        geometry.draw();
        glFinish();
        return readColor();
    }

    GLuint texture = 0;
};

class MeshDrawPaths : public MeshDraw, public ::testing::WithParamInterface<PathCase> {};

// Two separate records are built from the same arrays, so drawing the reference compiles nothing
// that the geometry under test could reuse. Clearing texCoords gives a record with no texture
// coordinates.
TEST_P(MeshDrawPaths, SameImageAsImmediateMode) {
    for (bool textured : {true, false}) {
        SCOPED_TRACE(textured ? "textured" : "untextured");
        MeshArrays arrays = gridMesh(12, 16, 1.0, 3.0);
        if (!textured) arrays.texCoords.clear();
        MeshGeometry reference(newMeshData(arrays));
        MeshGeometry geometry(newMeshData(arrays));
        // The name field is ignored by selectPath.
        selectPath({"", 0, false});
        const std::vector<uint8_t> expected = drawOnce(reference);
        // Guards against two blank images comparing equal and passing trivially.
        ASSERT_GT(litPixels(expected), 100000u) << "the mesh covers much of the window";
        selectPath(GetParam());
        // Twice: a list compiled on the first draw is only called on the second.
        EXPECT_TRUE(drawOnce(geometry) == expected);
        EXPECT_TRUE(drawOnce(geometry) == expected);
        // The paths leave no client array enabled and no buffer bound.
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(bound, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MeshDrawPaths, ::testing::ValuesIn(PATHS),
                         [](const auto& info) { return std::string(info.param.name); });

// One geometry is reused across all paths; with drawCount 0 each must leave every pixel unlit and
// raise no GL error.
TEST_F(MeshDraw, DrawCountZeroDrawsNothingOnEveryPath) {
    MeshArrays arrays = gridMesh(4, 4, 1.0, 1.0);
    MeshGeometry geometry(newMeshData(arrays));
    geometry.data->drawCount = 0;
    for (const PathCase& path : PATHS) {
        SCOPED_TRACE(path.name);
        selectPath(path);
        EXPECT_EQ(litPixels(drawOnce(geometry)), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(MeshDraw, VertexBufferHoldsPositionsNormalsAndTextureCoordinates) {
    for (bool textured : {true, false}) {
        SCOPED_TRACE(textured ? "textured" : "untextured");
        MeshArrays arrays = boxMesh(-1, -1, -1, 1, 1, 1);
        if (!textured) arrays.texCoords.clear();
        MeshGeometry geometry(newMeshData(arrays));
        const GLint n = static_cast<GLint>(geometry.data->vertexCount);
        // boxMesh gives 12 triangles of 3 corners each.
        ASSERT_EQ(n, 36);
        // Offset in bytes: positions take 3 doubles of 8 bytes per vertex, 24 * 36 = 864 here.
        EXPECT_EQ(geometry.data->normalsOffset, 24 * n);
        EXPECT_EQ(geometry.data->refCount, 1u);
        // 255 means no list has been compiled yet, even though the list name and the buffer
        // already exist right after creation.
        EXPECT_EQ(geometry.data->compiledRenderMode, 255);
        EXPECT_NE(geometry.data->displayList, 0u);
        EXPECT_NE(geometry.data->vbo, 0u);

        glBindBufferARB(GL_ARRAY_BUFFER_ARB, geometry.data->vbo);
        GLint size = 0;
        glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
        // Per vertex, 3 position doubles and 3 normal doubles are 48 bytes, and 2
        // texture-coordinate doubles make 64. For 36 vertices that is 1728 or 2304 bytes.
        EXPECT_EQ(size, (textured ? 64 : 48) * n);
        std::vector<double> contents(static_cast<size_t>(size) / sizeof(double));
        glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, size, contents.data());
        // Unbinding restores the zero binding that the other tests expect after a draw.
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        std::vector<double> expected = arrays.positions;
        expected.insert(expected.end(), arrays.normals.begin(), arrays.normals.end());
        expected.insert(expected.end(), arrays.texCoords.begin(), arrays.texCoords.end());
        EXPECT_EQ(contents, expected);
    }
}

TEST_F(MeshDraw, BufferPathPointsTextureCoordinatesAfterTheNormals) {
    MeshGeometry geometry(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)));
    // Called directly, so the path does not depend on settings.
    geometry.drawVertexBuffer();
    // Array pointers outlive the draw; with a buffer bound they are offsets.
    void* pointer = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    // Texture coordinates start after positions and normals: 48 * 36 = 1728 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 48u * geometry.data->vertexCount);
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 24u * geometry.data->vertexCount);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 0u);
    GLint source = 0;
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB, &source);
    EXPECT_EQ(static_cast<GLuint>(source), geometry.data->vbo);
    GLint type = 0;
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &type);
    EXPECT_EQ(type, GL_DOUBLE);
}

TEST_F(MeshDraw, UntexturedMeshSendsNoTextureCoordinatesOnAnyPath) {
    MeshArrays arrays = boxMesh(-1, -1, -1, 1, 1, 1);
    arrays.texCoords.clear();
    MeshGeometry geometry(newMeshData(arrays));
    ASSERT_EQ(geometry.data->texCoords, nullptr);
    // Static, so the pointer stays valid across every path's draw.
    static const double sentinel[2] = {0.25, 0.75};
    for (const PathCase& path : PATHS) {
        SCOPED_TRACE(path.name);
        selectPath(path);
        // A current texture coordinate and a pointer set before each draw; if any path sent
        // texture coordinates or set the array, one of them would change.
        glTexCoord2f(0.125f, 0.625f);
        glTexCoordPointer(2, GL_DOUBLE, 0, sentinel);
        geometry.draw();
        GLfloat current[4] = {};
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
        EXPECT_EQ(current[0], 0.125f);
        EXPECT_EQ(current[1], 0.625f);
        void* pointer = nullptr;
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, static_cast<const void*>(sentinel));
    }
}

// Which path drew, seen from the state it leaves: the array paths set the
// vertex pointer (the buffer path to offset 0 of the record's buffer), which
// immediate mode leaves alone, and the list branch records its compilation.
struct ObservedPath {
    const char* name;
    uint8_t renderMode;
    bool displayLists;
    enum Path { IMMEDIATE, ARRAYS, BUFFER, LIST } path;
};

void PrintTo(const ObservedPath& c, std::ostream* out) { *out << c.name; }

class DrawPathChoice : public MeshDraw, public ::testing::WithParamInterface<ObservedPath> {};

// A sentinel vertex pointer is set first. Immediate mode and the list branch leave it in place,
// the array path replaces it with the record's positions, and the buffer path replaces it with
// offset 0 into the record's buffer.
TEST_P(DrawPathChoice, RenderModeAndListFlagPickThePath) {
    const ObservedPath& c = GetParam();
    MeshGeometry geometry(newMeshData(gridMesh(4, 4, 1.0, 1.0)));
    static const float sentinel[3] = {0, 0, 0};
    glVertexPointer(3, GL_FLOAT, 0, sentinel);
    selectPath({c.name, c.renderMode, c.displayLists});
    drawOnce(geometry);
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    GLint buffer = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB, &buffer);
    // The list branch is expected to leave the vertex pointer alone, as immediate mode does.
    const bool immediate = c.path == ObservedPath::IMMEDIATE || c.path == ObservedPath::LIST;
    if (immediate) {
        EXPECT_EQ(pointer, static_cast<const void*>(sentinel)) << "no vertex array";
    }
    if (c.path == ObservedPath::ARRAYS) {
        EXPECT_EQ(pointer, static_cast<const void*>(geometry.data->positions));
        EXPECT_EQ(buffer, 0);
    }
    if (c.path == ObservedPath::BUFFER) {
        EXPECT_EQ(pointer, nullptr) << "offset 0";
        EXPECT_EQ(buffer, static_cast<GLint>(geometry.data->vbo));
    }
    // compiledRenderMode stays 255 unless the list branch ran, which records the mode it compiled
    // under.
    EXPECT_EQ(geometry.data->compiledRenderMode, c.path == ObservedPath::LIST ? c.renderMode : 255)
        << "only the list branch compiles";
}

const ObservedPath OBSERVED_PATHS[] = {
    {"ModeZeroImmediate", 0, false, ObservedPath::IMMEDIATE},
    {"ModeOneArrays", 1, false, ObservedPath::ARRAYS},
    {"ModeTwoBuffer", 2, false, ObservedPath::BUFFER},
    {"ModeZeroWithListsList", 0, true, ObservedPath::LIST},
    {"ModeOneWithListsArrays", 1, true, ObservedPath::ARRAYS},
    {"ModeTwoWithListsBuffer", 2, true, ObservedPath::BUFFER},
    {"ModeSevenImmediate", 7, false, ObservedPath::IMMEDIATE},
    {"ModeSevenWithListsList", 7, true, ObservedPath::LIST},
};

INSTANTIATE_TEST_SUITE_P(Paths, DrawPathChoice, ::testing::ValuesIn(OBSERVED_PATHS),
                         [](const auto& info) { return std::string(info.param.name); });

// The list keeps what it was compiled from, so moving the corners in memory
// after the first draw shows whether a draw compiled the list again.
class MeshDisplayList : public MeshDraw {
protected:
    // Shifts each vertex's x by 0.3 in the record's memory only. Paths reading that memory draw
    // the shift, and an already compiled list does not.
    static void moveCorners(MeshGeometry& geometry) {
        for (uint32_t i = 0; i < geometry.data->vertexCount; ++i) geometry.data->positions[3 * i] += 0.3;
    }
};

// Mode 0 with lists compiles on the first draw and calls the list afterwards. Mode 1 and plain
// immediate mode read the moved arrays. Returning to mode 0 with lists calls the old list again
// without recompiling.
TEST_F(MeshDisplayList, ModeZeroCompilesOnceAndKeepsTheListAcrossPathChanges) {
    MeshArrays arrays = gridMesh(6, 6, 1.0, 2.0);
    MeshGeometry geometry(newMeshData(arrays));
    selectPath({"", 0, true});
    const std::vector<uint8_t> original = drawOnce(geometry);
    EXPECT_EQ(geometry.data->compiledRenderMode, 0);
    moveCorners(geometry);
    EXPECT_TRUE(drawOnce(geometry) == original) << "called, not compiled again";

    selectPath({"", 1, true});
    const std::vector<uint8_t> moved = drawOnce(geometry);
    EXPECT_FALSE(moved == original);
    selectPath({"", 0, false});
    EXPECT_TRUE(drawOnce(geometry) == moved);
    selectPath({"", 0, true});
    EXPECT_TRUE(drawOnce(geometry) == original) << "the list outlives path changes";
    EXPECT_EQ(geometry.data->compiledRenderMode, 0);
}

// Compiling draws nothing: the first draw through the list draws the mesh
// once, which additive blending of a quarter grey shows (twice would be half).
TEST_F(MeshDisplayList, TheFirstDrawCompilesWithoutDrawingThenCallsOnce) {
    MeshGeometry geometry(newMeshData(gridMesh(6, 6, 1.0, 2.0)));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.25f, 0.25f, 0.25f, 1);
    selectPath({"", 0, true});
    const std::vector<uint8_t> image = drawOnce(geometry);
    glDisable(GL_BLEND);
    // Byte index of the red channel of the pixel at row HEIGHT / 2, column WIDTH / 2. A quarter
    // grey drawn once gives about 0.25 * 255 = 64; drawn twice, about 128.
    const size_t centre = 4 * (static_cast<size_t>(HEIGHT / 2) * WIDTH + WIDTH / 2);
    EXPECT_NEAR(image[centre], 64, 1);
}

TEST_F(MeshDisplayList, ModesFromThreeUpCompileOnEveryDraw) {
    // With the list flag, these modes recompile on every draw. After moveCorners, the second draw
    // shows the shift, and immediate mode then matches the recompiled list.
    for (uint8_t mode : {3, 7, 255}) {
        SCOPED_TRACE(static_cast<int>(mode));
        MeshGeometry geometry(newMeshData(gridMesh(6, 6, 1.0, 2.0)));
        selectPath({"", mode, true});
        const std::vector<uint8_t> original = drawOnce(geometry);
        EXPECT_EQ(geometry.data->compiledRenderMode, mode);
        moveCorners(geometry);
        const std::vector<uint8_t> moved = drawOnce(geometry);
        EXPECT_FALSE(moved == original);
        selectPath({"", 0, false});
        EXPECT_TRUE(drawOnce(geometry) == moved) << "the list holds the moved corners";
    }
}

TEST_F(MeshDisplayList, CopiesShareOneList) {
    MeshGeometry first(newMeshData(gridMesh(6, 6, 1.0, 2.0)));
    // The copy shares the first handle's record, so a list compiled through one handle serves
    // both.
    MeshGeometry second(first);
    selectPath({"", 0, true});
    const std::vector<uint8_t> original = drawOnce(first);
    moveCorners(first);   // the same record: the copy sees the change too
    EXPECT_TRUE(drawOnce(second) == original) << "the copy calls the list the first compiled";
    EXPECT_EQ(second.data->compiledRenderMode, 0);
}

TEST_F(MeshDraw, HandlesShareTheRecordAndTheLastFreesIt) {
    auto first = std::make_unique<MeshGeometry>(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)));
    MeshData* record = first->data;
    const GLuint buffer = record->vbo;
    const GLuint list = record->displayList;
    selectPath({"", 0, true});
    // The list name exists from creation, but glIsList reports true only once a list has been
    // compiled into it.
    first->draw();   // gives the list name its list
    ASSERT_TRUE(glIsBufferARB(buffer));
    ASSERT_TRUE(glIsList(list));

    // Gives the source a valid mask and silhouette caches for light 0, so the copy can be checked
    // not to inherit them.
    first->validMask = 0x5;
    first->buildSilhouette(5, 0, 0, 0);
    auto second = std::make_unique<MeshGeometry>(*first);
    EXPECT_EQ(second->data, record);
    EXPECT_EQ(record->refCount, 2u);
    EXPECT_EQ(second->validMask, 0) << "a copy starts with no valid cache";
    // Different caches: the copy has its own cache arrays rather than pointers into the source's.
    EXPECT_NE(second->facing, first->facing);
    for (int i = 0; i < MAX_SHADOW_LIGHTS; ++i) {
        EXPECT_EQ(second->facing[i], nullptr);
        EXPECT_EQ(second->extruded[i], nullptr);
        EXPECT_TRUE(second->silhouettes[i].empty());
    }
    EXPECT_NE(first->facing[0], nullptr) << "the source keeps its caches";
    EXPECT_EQ(first->validMask, 0x5);

    const std::vector<uint8_t> before = drawOnce(*second);
    // Dropping one of two holders only lowers the count; the buffer and the list stay for the
    // remaining handle.
    first.reset();
    EXPECT_EQ(record->refCount, 1u);
    EXPECT_TRUE(glIsBufferARB(buffer));
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(drawOnce(*second) == before);
    // Mode 2 reads the vertex buffer, so a matching image shows the buffer survived the first
    // handle.
    selectPath({"", 2, false});
    EXPECT_TRUE(drawOnce(*second) == before) << "the buffer still holds the mesh";

    second.reset();   // frees the arrays too: the leak checker of the sanitizer build watches
    // Once the last holder is gone, neither GL name refers to an object any more.
    EXPECT_FALSE(glIsBufferARB(buffer));
    EXPECT_FALSE(glIsList(list));
}

}  // namespace
