// The memory streams and cooking: buffer growth, round trips through the
// cooked format, and bad or damaged input.

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "layer_fixture.h"
#include "physics/memory_buffers.h"

namespace {

// One parametrised case: the byte counts stored one after another, then the size and capacity the
// buffer must report once all of them are in.
struct GrowthCase {
    const char* what;
    std::vector<NxU32> stores;  // byte counts, in order
    NxU32 size, capacity;
};

class WriteBufferGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Each store is filled with a running byte counter, so bytes landing out of order or being
// overwritten when the buffer grows would show up in the final memcmp.
TEST_P(WriteBufferGrowth, GrowsOnlyWhenAStoreWouldNotFit) {
    const GrowthCase& c = GetParam();
    MemoryWriteBuffer buffer;
    std::vector<NxU8> expected;
    NxU8 next = 1;
    for (NxU32 n : c.stores) {
        std::vector<NxU8> data(n);
        // The NxU8 counter wraps after 255; the values stay in order, so this is enough to catch
        // bytes that move.
        for (NxU8& b : data) b = next++;
        buffer.storeBuffer(data.data(), n);
        expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(buffer.size, c.size) << c.what;
    EXPECT_EQ(buffer.capacity, c.capacity) << c.what;
    // Storing zero bytes into a fresh buffer must not allocate: capacity stays 0 and bytes stays
    // null.
    if (c.capacity == 0) {
        EXPECT_EQ(buffer.bytes, nullptr) << c.what;
    } else {
        ASSERT_NE(buffer.bytes, nullptr);
        EXPECT_EQ(std::memcmp(buffer.bytes, expected.data(), expected.size()), 0) << "bytes kept in order: " << c.what;
    }
}

// The expected figures follow one rule: when a store does not fit, the capacity becomes the larger
// of twice the old capacity and the new size plus 4096. For example, {10} gives 0 + 10 + 4096 =
// 4106, and one more byte past 4106 doubles it to 8212. For {3, 100000}, doubling 4099 to 8198 is
// too small, so the capacity is 100003 + 4096 = 104099.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBufferGrowth,
    ::testing::Values(GrowthCase{"zero bytes into an empty buffer", {0}, 0, 0},
                      GrowthCase{"first store", {10}, 10, 4106},
                      GrowthCase{"fills exactly", {10, 4096}, 4106, 4106},
                      GrowthCase{"one byte more doubles", {10, 4096, 1}, 4107, 8212},
                      GrowthCase{"full again doubles again", {10, 4096, 1, 4105, 1}, 8213, 16424},
                      GrowthCase{"many small stores", std::vector<NxU32>(5000, 1), 5000, 8194},
                      // 4100, 8200, 16400, ... 1049600: a handful of copies, not one per 4096 bytes.
                      GrowthCase{"a million bytes in four-byte stores", std::vector<NxU32>(250000, 4), 1000000,
                                 1049600},
                      GrowthCase{"a big store", {3, 100000}, 100003, 104099}));

TEST(MemoryBuffers, TypedValuesRoundTripAndReadEndsAtTheWrittenSize) {
    MemoryWriteBuffer out;
    const NxU8 block[5] = {9, 8, 7, 6, 5};
    // The store calls return the buffer, so they chain; the widths are 1, 2, 4, 4 and 8 bytes,
    // which with the 5-byte block makes the 24 checked below.
    out.storeByte(0xAB).storeWord(0xBEEF).storeDword(0xDEADBEEF).storeFloat(-1.5f).storeDouble(3.25e100);
    out.storeBuffer(block, sizeof block);
    EXPECT_EQ(out.size, 1u + 2 + 4 + 4 + 8 + 5);
    // The write buffer reads nothing.
    EXPECT_EQ(out.readDword(), 0u);
    EXPECT_EQ(out.readDouble(), 0.0);

    // The reads walk back through the same bytes in the order they were stored, each at its own
    // width.
    MemoryReadBuffer in(out.bytes, out.size);
    EXPECT_EQ(in.readByte(), 0xAB);
    EXPECT_EQ(in.readWord(), 0xBEEF);
    EXPECT_EQ(in.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(in.readFloat(), -1.5f);
    EXPECT_EQ(in.readDouble(), 3.25e100);
    NxU8 back[5] = {};
    in.readBuffer(back, sizeof back);
    EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
    // position is a pointer into the bytes, so after the last read it must stand exactly at the
    // end of the written data.
    EXPECT_EQ(in.position, out.bytes + out.size);
    // Stores into the read buffer change nothing.
    in.storeDword(1);
    EXPECT_EQ(in.position, out.bytes + out.size);
}

// A read that needs more bytes than remain gives zero and moves position to the end, so every read
// after it also gives zero.
TEST(MemoryBuffers, ReadBufferRefusesToReadPastItsEnd) {
    const NxU8 data[6] = {1, 2, 3, 4, 5, 6};
    MemoryReadBuffer in(data, sizeof data);
    // The first four bytes 1, 2, 3, 4 come back as 0x04030201, the first byte in memory being the
    // lowest.
    EXPECT_EQ(in.readDword(), 0x04030201u);
    EXPECT_EQ(in.readDword(), 0u) << "two bytes left: a four-byte read answers zero";
    EXPECT_EQ(in.position, data + sizeof data);
    NxU8 block[4] = {7, 7, 7, 7};
    // readBuffer also runs short here and must zero the whole block, overwriting the 7s.
    in.readBuffer(block, sizeof block);
    EXPECT_EQ(block[0] + block[1] + block[2] + block[3], 0);
    EXPECT_EQ(in.readByte(), 0);
}

// The eight corners of a cube with side 2 (volume 8, centred on the origin), then a ninth point
// inside it that no hull may keep.
const float kCube[9][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1},
                           {1, -1, 1},   {1, 1, 1},   {-1, 1, 1}, {0.2f, 0.1f, 0}};

// LayerWorld provides the sdk, scene, error output, floor(), cube(), step() and the contact record
// used below; cooking is opened against that output before each test and closed after it.
class Cooking : public LayerWorld {
protected:
    void SetUp() override {
        LayerWorld::SetUp();
        cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
        // Cooking reports its errors into output, which lets the failure tests count messages.
        ASSERT_TRUE(cooking->NxInitCooking(nullptr, &output));
    }
    void TearDown() override {
        cooking->NxCloseCooking();
        LayerWorld::TearDown();
    }
    // Only points are given: NX_CF_COMPUTE_CONVEX asks cooking to build the hull itself, which
    // must drop the inner ninth point.
    NxConvexMeshDesc cubeHull() {
        NxConvexMeshDesc desc;
        desc.numVertices = 9;
        desc.pointStrideBytes = sizeof kCube[0];
        desc.points = kCube;
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return desc;
    }
    // A triangle mesh of tightly packed float points and NxU32 corner indices.
    static NxTriangleMeshDesc packedMesh(const void* points, NxU32 numVertices, const void* triangles,
                                         NxU32 numTriangles) {
        NxTriangleMeshDesc desc;
        desc.numVertices = numVertices;
        desc.numTriangles = numTriangles;
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 12;
        desc.points = points;
        desc.triangles = triangles;
        return desc;
    }
    // The mesh cooked from desc and read back; nullptr, the test failed, when
    // cooking refuses the description.
    NxTriangleMesh* cookedTriangleMesh(const NxTriangleMeshDesc& desc) {
        MemoryWriteBuffer out;
        if (!cooking->NxCookTriangleMesh(desc, out)) {
            ADD_FAILURE() << "cooking refused the triangle mesh";
            return nullptr;
        }
        MemoryReadBuffer in(out.bytes, out.size);
        return sdk->createTriangleMesh(in);
    }
    NxCookingInterface* cooking = nullptr;
};

TEST_F(Cooking, ConvexHullOfPointsRoundTrips) {
    NxConvexMeshDesc desc = cubeHull();
    MemoryWriteBuffer out;
    ASSERT_TRUE(cooking->NxCookConvexMesh(desc, out));
    MemoryReadBuffer in(out.bytes, out.size);
    NxConvexMesh* mesh = sdk->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    // Reading the mesh back consumes every cooked byte, no more and no fewer.
    EXPECT_EQ(in.position, out.bytes + out.size);
    EXPECT_EQ(mesh->geometry().points.size(), 8u) << "the inner point is not on the hull";
    EXPECT_NEAR(mesh->volume(), 8.0f, 1e-4f);
    EXPECT_NEAR(mesh->centre().magnitude(), 0.0f, 1e-5f);

    // A body made of it rests on the floor at its half height.
    floor();
    NxConvexShapeDesc shape;
    shape.meshData = mesh;
    NxBodyDesc body;
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    actor.body = &body;
    actor.density = 1;
    actor.globalPose.t = NxVec3(0, 0, 3);
    NxActor* a = scene->createActor(actor);
    ASSERT_NE(a, nullptr);
    // Volume 8 at density 1 gives mass 8.
    EXPECT_NEAR(a->getMass(), 8.0f, 1e-3f);
    step(100);
    // The cube's half height is 1, so when resting on the floor at z = 0 its centre sits at z = 1.
    EXPECT_NEAR(a->getGlobalPosition().z, 1.0f, 0.03f);
    // The shape holding the mesh is its one reference, so the release below is refused with
    // NXE_INVALID_OPERATION and the mesh count stays at 1.
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    sdk->releaseConvexMesh(*mesh);
    EXPECT_TRUE(output.has(NXE_INVALID_OPERATION)) << "a mesh in use stays";
    EXPECT_EQ(sdk->getNbConvexMeshes(), 1u);
}

TEST_F(Cooking, GivenTrianglesAndATriangleMeshRoundTrip) {
    // The hull's eight corners with twelve triangles wound inwards: stored facing out.
    const NxU32 triangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 5, 1}, {0, 4, 5},
                                    {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
    // Hull from explicit triangles: eight points (the inner point is left out by numVertices) and
    // the twelve faces given, with no COMPUTE flag.
    NxConvexMeshDesc convex;
    convex.numVertices = 8;
    convex.numTriangles = 12;
    convex.pointStrideBytes = 12;
    convex.triangleStrideBytes = 12;
    convex.points = kCube;
    convex.triangles = triangles;
    MemoryWriteBuffer convexOut;
    ASSERT_TRUE(cooking->NxCookConvexMesh(convex, convexOut));
    MemoryReadBuffer convexIn(convexOut.bytes, convexOut.size);
    NxConvexMesh* hull = sdk->createConvexMesh(convexIn);
    ASSERT_NE(hull, nullptr);
    EXPECT_NEAR(hull->volume(), 8.0f, 1e-4f);

    NxTriangleMesh* triangleMesh = cookedTriangleMesh(packedMesh(kCube, 8, triangles, 12));
    ASSERT_NE(triangleMesh, nullptr);
    // 12 triangles × 3 corners; the loop below checks that each index is stored as given, in the
    // same place.
    ASSERT_EQ(triangleMesh->geometry().indices.size(), 36u);
    for (int t = 0; t < 12; ++t)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(triangleMesh->geometry().indices[3 * t + c], triangles[t][c]);
    EXPECT_TRUE(output.errors.empty());
}

// Each bad convex description must fail, write nothing to the stream and add at least one error to
// output.
TEST_F(Cooking, BadDescriptionsFailWithAMessage) {
    const float flat[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}};
    const float withNaN[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, NAN}};
    const NxU32 outOfRange[1][3] = {{0, 1, 9}};
    struct Case {
        const char* what;
        NxConvexMeshDesc desc;
    };
    std::vector<Case> cases;
    NxConvexMeshDesc none = cubeHull();
    // Zero vertices, with the cube's point array still attached.
    none.numVertices = 0;
    cases.push_back({"no points", none});
    // Five points in the plane z = 0 enclose no volume.
    NxConvexMeshDesc degenerate = cubeHull();
    degenerate.points = flat;
    degenerate.numVertices = 5;
    cases.push_back({"all points in one plane", degenerate});
    NxConvexMeshDesc notFinite = cubeHull();
    notFinite.points = withNaN;
    notFinite.numVertices = 4;
    cases.push_back({"a point not finite", notFinite});
    NxConvexMeshDesc noPoints = cubeHull();
    noPoints.points = nullptr;
    cases.push_back({"null points", noPoints});
    for (const Case& c : cases) {
        MemoryWriteBuffer out;
        size_t before = output.errors.size();
        EXPECT_FALSE(cooking->NxCookConvexMesh(c.desc, out)) << c.what;
        EXPECT_EQ(out.size, 0u) << c.what;
        EXPECT_GT(output.errors.size(), before) << c.what;
    }
    NxTriangleMeshDesc mesh;
    mesh.numVertices = 8;
    mesh.numTriangles = 1;
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = kCube;
    mesh.triangles = outOfRange;
    MemoryWriteBuffer out;
    EXPECT_FALSE(cooking->NxCookTriangleMesh(mesh, out));
    EXPECT_EQ(out.size, 0u);
    // A triangle that refers to point 9 of an 8-point mesh is refused, and the message names the
    // point.
    EXPECT_NE(output.errors.back().message.find("point 9"), std::string::npos) << output.errors.back().message;
}

TEST_F(Cooking, TruncatedOrDamagedStreamsMakeNoMesh) {
    NxConvexMeshDesc desc = cubeHull();
    MemoryWriteBuffer out;
    ASSERT_TRUE(cooking->NxCookConvexMesh(desc, out));
    std::vector<NxU8> good(out.bytes, out.bytes + out.size);
    // Every prefix of the good stream, from empty up to one byte short, must yield no mesh.
    for (NxU32 length = 0; length < good.size(); ++length) {
        MemoryReadBuffer in(good.data(), length);
        EXPECT_EQ(sdk->createConvexMesh(in), nullptr) << "cut at " << length;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<NxU8> damaged = good;
        // Each byte in turn is XORed with 0x5A, and the result must be refused both as a convex
        // mesh and as a triangle mesh.
        damaged[i] ^= 0x5A;
        MemoryReadBuffer in(damaged.data(), NxU32(damaged.size()));
        EXPECT_EQ(sdk->createConvexMesh(in), nullptr) << "byte " << i;
        MemoryReadBuffer asMesh(damaged.data(), NxU32(damaged.size()));
        EXPECT_EQ(sdk->createTriangleMesh(asMesh), nullptr) << "byte " << i;
    }
    // None of the attempts above left a convex mesh registered with the sdk.
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
    // A header that claims a huge mesh is refused before anything is allocated.
    std::vector<NxU8> huge = good;
    NxU32 count = 0x40000000;
    // The four bytes at offset 12 are overwritten with a count of 2^30.
    std::memcpy(huge.data() + 12, &count, 4);
    MemoryReadBuffer in(huge.data(), NxU32(huge.size()));
    EXPECT_EQ(sdk->createConvexMesh(in), nullptr);
}

TEST_F(Cooking, BodiesRestOnATriangleMeshFloorAndReportItsNormal) {
    // A 20 × 20 floor of two triangles at z = 0, wound either way: the
    // reported normal depends on the pair, not on the winding.
    const float corners[4][3] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    const NxU32 up[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const NxU32 down[2][3] = {{0, 2, 1}, {0, 3, 2}};
    // Touches between group 1 and the group-2 floors are reported, which gives the one contact
    // event per body checked below.
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_TOUCH);
    // x = -6 then 6: the floors are centred at y = -60 and y = 60, far enough apart that each body
    // meets only its own floor.
    int x = -6;
    std::vector<NxActor*> bodies;
    for (const auto* triangles : {up, down}) {
        NxTriangleMeshShapeDesc shape;
        shape.meshData = cookedTriangleMesh(packedMesh(corners, 4, triangles, 2));
        ASSERT_NE(shape.meshData, nullptr);
        NxActorDesc floorDesc;
        floorDesc.shapes.push_back(&shape);
        floorDesc.group = 2;
        floorDesc.globalPose.t = NxVec3(0, float(x) * 10, 0);
        ASSERT_NE(scene->createActor(floorDesc), nullptr);
        bodies.push_back(cube(NxVec3(0, float(x) * 10, 0.6f), 1));
        x += 12;
    }
    step(60);
    // After 60 steps the bodies are resting; the events of one more step are the resting contacts.
    contacts.events.clear();
    step();
    ASSERT_EQ(contacts.events.size(), 2u);
    for (const ContactEvent& e : contacts.events) {
        EXPECT_TRUE(e.a0 == bodies[0] || e.a0 == bodies[1]);
        // Both floors report a normal of (0, 0, -1), whichever way their triangles are wound.
        EXPECT_NEAR((e.firstNormal - NxVec3(0, 0, -1)).magnitude(), 0.0f, 1e-3f);
    }
    for (NxActor* b : bodies) EXPECT_NEAR(b->getGlobalPosition().z, 0.5f, 0.03f);
}

// Two floors 200 × 200 units at z = 0, cut into just fewer and just more
// triangles than a mesh may have and still get a plain tree: either tree
// carries resting bodies and answers ray casts where its floor is.
TEST_F(Cooking, BigFloorsCarryBodiesWhicheverTreeTheyGet) {
    std::vector<NxActor*> bodies;
    for (int cells : {180, 182}) {
        // The floors are centred at y = -120 and y = 120, each 200 units across, so they cover
        // -220…-20 and 20…220.
        const float y0 = cells == 180 ? -120.0f : 120.0f;
        std::vector<float> points;
        std::vector<NxU32> triangles;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
                points.insert(points.end(), {-100 + 200.0f * i / cells, y0 - 100 + 200.0f * j / cells, 0});
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                // a, b are neighbouring points on row j and c, d the ones above them on row j + 1;
                // each cell becomes the two triangles a-b-d and a-d-c. That gives 2 × 180² = 64800
                // triangles for one floor and 2 × 182² = 66248 for the other.
                NxU32 a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
        const NxTriangleMeshDesc desc =
            packedMesh(points.data(), NxU32(points.size() / 3), triangles.data(), NxU32(triangles.size() / 3));
        NxTriangleMeshShapeDesc shape;
        shape.meshData = cookedTriangleMesh(desc);
        ASSERT_NE(shape.meshData, nullptr);
        // Only the floor with more triangles than kPlainTreeMaxTriangles gets the quantized tree.
        EXPECT_EQ(shape.meshData->prototype()->usesQuantizedAabbCompression(),
                  desc.numTriangles > NxTriangleMesh::kPlainTreeMaxTriangles)
            << desc.numTriangles << " triangles";
        NxActorDesc floorDesc;
        floorDesc.shapes.push_back(&shape);
        ASSERT_NE(scene->createActor(floorDesc), nullptr);
        // Three cubes along a diagonal of each floor, y = y0 + 0.8 × x: near one edge, near the
        // middle and near the other edge.
        for (float along : {-93.0f, 0.3f, 87.0f}) bodies.push_back(cube(NxVec3(along, y0 + 0.8f * along, 0.6f)));
    }
    step(50);
    for (NxActor* b : bodies) {
        EXPECT_NEAR(b->getGlobalPosition().z, 0.5f, 0.03f) << "at " << b->getGlobalPosition().x << ", "
                                                          << b->getGlobalPosition().y;
    }
    // The rays fall within a few units of the floors' edges, at y -23.7, -218.1, 153.3 and 20.1,
    // and at x -79.4.
    for (float y : {-120.0f + 96.3f, -120.0f - 98.1f, 120.0f + 33.3f, 120.0f - 99.9f}) {
        NxRaycastHit hit;
        ASSERT_NE(scene->raycastClosestShape(NxRay(NxVec3(-79.4f, y, 5), NxVec3(0, 0, -1)), NX_ALL_SHAPES, hit), nullptr)
            << "at y " << y;
        EXPECT_NEAR(hit.worldImpact.z, 0.0f, 1e-4f) << "at y " << y;
    }
}

TEST_F(Cooking, NothingIsCookedBeforeInitOrAfterClose) {
    // With cooking closed, cooking fails; once it is opened again the same description cooks.
    // TearDown then closes it a final time.
    cooking->NxCloseCooking();
    NxConvexMeshDesc desc = cubeHull();
    MemoryWriteBuffer out;
    EXPECT_FALSE(cooking->NxCookConvexMesh(desc, out));
    ASSERT_TRUE(cooking->NxInitCooking(nullptr, &output));
    EXPECT_TRUE(cooking->NxCookConvexMesh(desc, out));
}

}  // namespace
