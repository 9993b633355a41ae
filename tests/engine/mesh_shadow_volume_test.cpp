#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <limits>
#include <vector>

#include "engine/mesh_geometry.h"
#include "gl_test.h"
#include "mesh_fixtures.h"
#include "shadow_stencil.h"
#include "view_from_above.h"

namespace {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;

Point cornerOf(const MeshGeometry& geometry, int32_t corner) {
    const double* p = geometry.data->positions + 3 * corner;
    return {p[0], p[1], p[2]};
}

Point sub(Point a, Point b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point crossOf(Point a, Point b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(Point a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
bool near(Point a, Point b, double tolerance) { return length(sub(a, b)) <= tolerance; }

// Extruded end `which` (0 first, 1 second) of silhouette entry k.
Point extrudedEnd(const MeshGeometry& geometry, int light, size_t k, int which) {
    const double* e = geometry.extruded[light] + 8 * k + 4 * which;
    EXPECT_EQ(e[3], 1.0);
    return {e[0], e[1], e[2]};
}

// The triangles a draw call sends, back in object space: feedback mode
// reports window coordinates, and this projection maps them one to one.
class ShadowGeometry : public GlTest {
protected:
    static constexpr double RANGE = 1000.0;

    std::vector<Triangle> capture(const std::function<void()>& draw) {
        glViewport(0, 0, 2000, 2000);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-RANGE, RANGE, -RANGE, RANGE, -RANGE, RANGE);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_CULL_FACE);
        std::vector<GLfloat> buffer(100000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint count = glRenderMode(GL_RENDER);
        std::vector<Triangle> triangles;
        for (GLint i = 0; i < count;) {
            EXPECT_EQ(buffer[i], static_cast<GLfloat>(GL_POLYGON_TOKEN));
            EXPECT_EQ(buffer[i + 1], 3.0f);
            Triangle triangle;
            for (int v = 0; v < 3; ++v) {
                const GLfloat* w = &buffer[i + 2 + 3 * v];
                triangle[v] = {w[0] - RANGE, w[1] - RANGE, RANGE * (1.0 - 2.0 * w[2])};
            }
            triangles.push_back(triangle);
            i += 11;
        }
        return triangles;
    }
};

// A 2x2x2 cube at the origin with a light 4 units out from its +x face:
// only that face's two triangles face the light.
TEST_F(ShadowGeometry, CubeLitFromTheSide) {
    MeshGeometry cube(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)));
    const Point light = {5, 0, 0};
    cube.buildSilhouette(5, 0, 0, 2);
    cube.extrudeSilhouette(5, 0, 0, 2);

    ASSERT_NE(cube.facing[2], nullptr);
    for (int t = 0; t < 12; ++t) EXPECT_EQ(cube.facing[2][t], t < 2 ? 0 : 1) << "triangle " << t;
    for (int i = 0; i < MAX_SHADOW_LIGHTS; ++i) {
        if (i != 2) {
            EXPECT_EQ(cube.facing[i], nullptr);
        }
    }

    // The silhouette: the +x face's border as one closed loop, running
    // against that face's winding (clockwise seen from the light).
    const std::list<SilhouetteEdge>& silhouette = cube.silhouettes[2];
    ASSERT_EQ(silhouette.size(), 4u);
    Point area = {0, 0, 0};
    for (const SilhouetteEdge& entry : silhouette) {
        const Point a = cornerOf(cube, entry.end0), b = cornerOf(cube, entry.end1);
        EXPECT_EQ(a[0], 1.0);
        EXPECT_EQ(b[0], 1.0);
        int successors = 0;
        for (const SilhouetteEdge& next : silhouette) successors += cornerOf(cube, next.end0) == b;
        EXPECT_EQ(successors, 1) << "each end starts exactly one other entry";
        const Point c = crossOf(a, b);
        for (int k = 0; k < 3; ++k) area[k] += c[k];
    }
    EXPECT_EQ(area, (Point{-8, 0, 0}));

    // Every silhouette corner pushed 300 units straight away from the light.
    size_t k = 0;
    for (const SilhouetteEdge& entry : silhouette) {
        for (int which = 0; which < 2; ++which) {
            const Point p = cornerOf(cube, which == 0 ? entry.end0 : entry.end1);
            const Point e = extrudedEnd(cube, 2, k, which);
            const Point away = sub(p, light);
            EXPECT_NEAR(length(sub(e, p)), 300.0, 1e-3);
            EXPECT_NEAR(length(crossOf(sub(e, p), away)), 0.0, 1e-2) << "along the light's ray";
            EXPECT_GT(length(sub(e, light)), length(away));
        }
        ++k;
    }

    // Near cap: the two light-facing triangles as they are wound.
    const std::vector<Triangle> nearCap = capture([&] { cube.drawNearCap(2); });
    ASSERT_EQ(nearCap.size(), 2u);
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < 3; ++v) EXPECT_TRUE(near(nearCap[t][v], cornerOf(cube, 3 * t + v), 1e-3));
    }

    // Far cap: a fan from entry 0's first extruded end over the other entries.
    const std::vector<Triangle> farCap = capture([&] { cube.drawFarCap(2); });
    ASSERT_EQ(farCap.size(), 3u);
    for (size_t f = 0; f < farCap.size(); ++f) {
        EXPECT_TRUE(near(farCap[f][0], extrudedEnd(cube, 2, 0, 0), 1e-2));
        EXPECT_TRUE(near(farCap[f][1], extrudedEnd(cube, 2, f + 1, 0), 1e-2));
        EXPECT_TRUE(near(farCap[f][2], extrudedEnd(cube, 2, f + 1, 1), 1e-2));
    }

    // Sides: one quad per entry over its two corners and their extrusions.
    const std::vector<Triangle> sides = capture([&] { cube.drawSilhouetteSides(2); });
    ASSERT_EQ(sides.size(), 8u);
    k = 0;
    for (const SilhouetteEdge& entry : silhouette) {
        const Point quad[4] = {cornerOf(cube, entry.end0), cornerOf(cube, entry.end1),
                               extrudedEnd(cube, 2, k, 1), extrudedEnd(cube, 2, k, 0)};
        for (int half = 0; half < 2; ++half) {
            for (const Point& vertex : sides[2 * k + half]) {
                bool inQuad = false;
                for (const Point& q : quad) inQuad = inQuad || near(vertex, q, 1e-2);
                EXPECT_TRUE(inQuad);
            }
        }
        ++k;
    }
}

TEST_F(ShadowGeometry, EachLightKeepsItsOwnCaches) {
    MeshGeometry cube(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)));
    cube.buildSilhouette(5, 0, 0, 0);
    cube.extrudeSilhouette(5, 0, 0, 0);
    const uint8_t* facing0 = cube.facing[0];
    const double* extruded0 = cube.extruded[0];
    const std::vector<double> values0(extruded0, extruded0 + 8 * 4);

    cube.buildSilhouette(0, 0, 5, 7);   // above the cube: the top face is lit
    cube.extrudeSilhouette(0, 0, 5, 7);
    EXPECT_EQ(cube.facing[0], facing0);
    EXPECT_EQ(cube.extruded[0], extruded0);
    EXPECT_EQ(std::vector<double>(extruded0, extruded0 + 8 * 4), values0);
    EXPECT_EQ(cube.silhouettes[0].size(), 4u);
    for (int t = 0; t < 12; ++t) EXPECT_EQ(cube.facing[7][t], (t == 8 || t == 9) ? 0 : 1);
    EXPECT_EQ(cube.silhouettes[7].size(), 4u);
    EXPECT_EQ(cube.validMask, 0) << "building does not mark the cache valid";

    // Rebuilding for a light in a corner's direction replaces the arrays.
    cube.buildSilhouette(5, 5, 5, 0);
    cube.extrudeSilhouette(5, 5, 5, 0);
    int lit = 0;
    for (int t = 0; t < 12; ++t) lit += cube.facing[0][t] == 0;
    EXPECT_EQ(lit, 6) << "three faces see the light";
    EXPECT_EQ(cube.silhouettes[0].size(), 6u);
}

struct TriangleLightCase {
    const char* name;
    float x, y, z;
    uint8_t facing;
    size_t silhouette;   // entries, the triangle's three borders counting as open
};

void PrintTo(const TriangleLightCase& c, std::ostream* out) { *out << c.name; }

// One triangle in the plane z = 0, wound counter-clockwise seen from +z.
const TriangleLightCase TRIANGLE_LIGHTS[] = {
    {"InFront", 0.2f, 0.2f, 4.0f, 0, 3},
    {"Behind", 0.2f, 0.2f, -4.0f, 1, 0},
    {"EdgeOnInThePlane", 3.0f, 2.0f, 0.0f, 0, 3},
    {"AtACorner", 1.0f, 0.0f, 0.0f, 0, 3},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1, 0},
};

class ShadowTriangle : public ShadowGeometry, public ::testing::WithParamInterface<TriangleLightCase> {};

TEST_P(ShadowTriangle, FacingAndOpenBorders) {
    const TriangleLightCase& c = GetParam();
    MeshArrays arrays;
    arrays.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    arrays.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    MeshData* record = newMeshData(arrays);
    // A record no triangle reached stays -1 throughout.
    SilhouetteEdge* edges = new SilhouetteEdge[4];
    std::copy(record->edges, record->edges + 3, edges);
    edges[3] = {-1, -1, -1, -1};
    delete[] record->edges;
    record->edges = edges;
    record->edgeCount = 4;
    MeshGeometry triangle(record);

    triangle.buildSilhouette(c.x, c.y, c.z, 1);
    triangle.extrudeSilhouette(c.x, c.y, c.z, 1);
    EXPECT_EQ(triangle.facing[1][0], c.facing);
    ASSERT_EQ(triangle.silhouettes[1].size(), c.silhouette);
    // A lit open border runs against the lit triangle's winding.
    for (const SilhouetteEdge& entry : triangle.silhouettes[1]) {
        EXPECT_EQ((entry.end1 + 1) % 3, entry.end0);
    }
    EXPECT_EQ(capture([&] { triangle.drawNearCap(1); }).size(), c.facing == 0 ? 1u : 0u);
    EXPECT_EQ(capture([&] { triangle.drawFarCap(1); }).size(), c.silhouette > 1 ? c.silhouette - 1 : 0u);
    EXPECT_EQ(capture([&] { triangle.drawSilhouetteSides(1); }).size(), 2 * c.silhouette);
    if (std::string(c.name) == "AtACorner") {
        // The corner at the light stays where it is; the others move 300 out.
        size_t k = 0;
        for (const SilhouetteEdge& entry : triangle.silhouettes[1]) {
            for (int which = 0; which < 2; ++which) {
                const int32_t corner = which == 0 ? entry.end0 : entry.end1;
                const double moved = length(sub(extrudedEnd(triangle, 1, k, which), cornerOf(triangle, corner)));
                EXPECT_NEAR(moved, corner == 1 ? 0.0 : 300.0, 1e-3);
            }
            ++k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowTriangle, ::testing::ValuesIn(TRIANGLE_LIGHTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowGeometry, DrawsNothingBeforeTheFirstBuild) {
    MeshGeometry cube(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)));
    EXPECT_TRUE(capture([&] {
                    cube.drawNearCap(4);
                    cube.drawFarCap(4);
                    cube.drawSilhouetteSides(4);
                }).empty());
}

// The volume drawn with the shadow pass's stencil state, both passes as the
// mesh's shadow pass makes them, over a floor seen from straight above: the
// stencil ends non-zero exactly where the cube's shadow falls on the floor.
TEST_F(ShadowGeometry, StencilMarksTheShadowOnTheFloor) {
    // Floor z = 0 over [-4, 4]^2, cube [-1, 1]^2 x [1, 3], light at (0, 0, 10).
    // The top face's border throws the shadow: a square of half width 10/7.
    MeshGeometry cube(newMeshData(boxMesh(-1, -1, 1, 1, 1, 3)));
    const testgl::ViewFromAbove view{4};
    view.apply();
    cube.buildSilhouette(0, 0, 10, 0);
    cube.extrudeSilhouette(0, 0, 10, 0);
    const std::vector<uint8_t> stencil = testgl::stencilOverFloor(4, 4, [&] {
        for (int pass = 0; pass < 2; ++pass) {
            glCullFace(pass == 0 ? GL_BACK : GL_FRONT);
            glStencilOp(GL_KEEP, pass == 0 ? GL_INCR_WRAP : GL_DECR_WRAP, GL_KEEP);
            cube.drawSilhouetteSides(0);
            cube.drawNearCap(0);
            cube.drawFarCap(0);
        }
    });
    const double pixelsPerUnit = view.pixelsPerUnit();
    const double half = 10.0 / 7.0;
    int inside = 0, wrong = 0;
    for (int py = 0; py < HEIGHT; ++py) {
        for (int px = 0; px < WIDTH; ++px) {
            const double x = (px + 0.5 - WIDTH / 2.0) / pixelsPerUnit;
            const double y = (py + 0.5 - HEIGHT / 2.0) / pixelsPerUnit;
            const double edge = std::max(std::fabs(x), std::fabs(y));
            const double margin = 1.0 / pixelsPerUnit;   // pixel centres right on the border go either way
            if (std::fabs(edge - half) < margin) continue;
            const bool shadowed = edge < half;
            const bool marked = stencil[static_cast<size_t>(py) * WIDTH + px] != 0;
            inside += shadowed;
            wrong += shadowed != marked;
        }
    }
    EXPECT_GT(inside, 20000);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
