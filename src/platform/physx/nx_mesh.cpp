/*
 * Cooks mesh descriptions into a checksummed binary stream and reads them back. Cooking gathers
 * points and triangles from caller arrays with strides, checking finiteness and index range and
 * optionally flipping winding. For a convex mesh it can replace them with a hull computed by
 * Bullet, then writes through write(). Reading goes through read(), which checks header, checksum,
 * end mark, finiteness and indices; then a convex mesh gets its volume and centroid and a triangle
 * mesh builds Bullet collision data. The Bullet objects point into the mesh's own arrays.
 */
#include "platform/physx/nx_mesh.h"

#include <btBulletCollisionCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>

#include "platform/physx/nx_desc.h"
#include "platform/physx/nx_stream.h"

NxTriangleMesh::NxTriangleMesh() = default;
NxTriangleMesh::~NxTriangleMesh() = default;

void NxTriangleMesh::buildCollisionData() {
    // Bullet reads the mesh's own arrays: three packed floats per point, three
    // 32-bit indices per triangle (it reads them unsigned).
    static_assert(sizeof(NxVec3) == 3 * sizeof(float), "points are three packed floats");
    static_assert(sizeof(NxU32) == sizeof(int), "indices are 32-bit");
    // Arguments: triangle count, index base, 12-byte index stride, point count, point base,
    // 12-byte point stride. Bullet keeps these pointers, so the arrays must stay unresized while
    // indexArray lives.
    indexArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh.triangleCount()), reinterpret_cast<int*>(mesh.indices.data()),
        3 * static_cast<int>(sizeof(NxU32)), static_cast<int>(mesh.points.size()),
        reinterpret_cast<float*>(mesh.points.data()),
        static_cast<int>(sizeof(NxVec3)));
    // Without a box given up front, every Bullet shape over the array (the
    // tree's and one per NxTriangleMeshShape) would find it by sweeping all
    // triangles six times. It is the box of the points the triangles use,
    // which is what that sweep finds (a concave shape has no margin).
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    // Walks indices rather than points, so points no triangle uses never widen the box.
    for (NxU32 i : mesh.indices) {
        const btVector3 p(mesh.points[i].x, mesh.points[i].y, mesh.points[i].z);
        lo.setMin(p);
        hi.setMax(p);
    }
    // With no triangles lo and hi would keep their inverted start values, so no box is set.
    if (!mesh.indices.empty()) indexArray->setPremadeAabb(lo, hi);
    // A plain tree answers a step's queries a little faster; its nodes take
    // 128 bytes per triangle, four times a quantized tree's, which for a big
    // mesh costs more in memory and building than the queries save (a plain
    // tree of 2 million triangles takes a quarter of a gigabyte).
    const bool quantized = mesh.triangleCount() > kPlainTreeMaxTriangles;
    bvhShape = std::make_unique<btBvhTriangleMeshShape>(indexArray.get(), quantized, true);
}

namespace nxcooked {
namespace {

// Adds the current file and line to each report.
#define REPORT(out, code, ...) nxReportError(out, code, __FILE__, __LINE__, __VA_ARGS__)

// Running 32-bit hash: each byte is xored into the state, which is then multiplied with unsigned
// wraparound. write and read feed it the same values in the same order, so equal sums mean the
// payload read matches the payload written.
class Fnv1a {
public:
    void add(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            hash ^= p[i];
            hash *= 16777619u;
        }
    }
    NxU32 value() const { return hash; }

private:
    NxU32 hash = 2166136261u;
};

// memcpy lets the stride be unaligned; the size_t cast keeps stride * i from wrapping, e.g. stride
// 16, i = 2 reads from byte 32.
NxVec3 pointAt(const void* base, NxU32 stride, NxU32 i) {
    float xyz[3];
    std::memcpy(xyz, static_cast<const unsigned char*>(base) + static_cast<size_t>(stride) * i, sizeof xyz);
    return NxVec3(xyz[0], xyz[1], xyz[2]);
}

// With 16-bit indices, stride 6, triangle 3, corner 2 reads two bytes at offset 18 + 4 = 22.
NxU32 indexAt(const void* base, NxU32 stride, bool sixteenBit, NxU32 triangle, int corner) {
    const unsigned char* p = static_cast<const unsigned char*>(base) + static_cast<size_t>(stride) * triangle;
    if (sixteenBit) {
        NxU16 v;
        std::memcpy(&v, p + 2 * corner, 2);
        return v;
    }
    NxU32 v;
    std::memcpy(&v, p + 4 * corner, 4);
    return v;
}

// Signed volume and centroid of a closed triangle surface (tetrahedra from the origin).
NxReal signedVolume(const NxMeshGeometry& g, NxVec3* centre) {
    // Sums tetrahedra from the origin, each with volume a·(b×c)/6 and centroid (a+b+c)/4, in
    // double. For a = (1,0,0), b = (0,1,0), c = (0,0,1) this gives 1/6. Outward counter-clockwise
    // winding gives a positive total, a trailing partial triangle is skipped, and centre is left
    // unchanged when the volume is zero.
    double volume = 0, cx = 0, cy = 0, cz = 0;
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const NxVec3& a = g.points[g.indices[t]];
        const NxVec3& b = g.points[g.indices[t + 1]];
        const NxVec3& c = g.points[g.indices[t + 2]];
        double v = a.dot(b.cross(c)) / 6.0;
        volume += v;
        cx += v * (a.x + b.x + c.x) / 4.0;
        cy += v * (a.y + b.y + c.y) / 4.0;
        cz += v * (a.z + b.z + c.z) / 4.0;
    }
    if (centre != nullptr && volume != 0)
        *centre = NxVec3(float(cx / volume), float(cy / volume), float(cz / volume));
    return static_cast<NxReal>(volume);
}

NxReal extentOf(const std::vector<NxVec3>& points) {
    // Needs at least one point. The result is the box diagonal: points (0,0,0) and (1,2,2) give 3.
    NxVec3 lo = points[0], hi = points[0];
    for (const NxVec3& p : points)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::fmin(lo[i], p[i]);
            hi[i] = std::fmax(hi[i], p[i]);
        }
    return (hi - lo).magnitude();
}

void write(NxStream& stream, NxU32 magic, const NxMeshGeometry& g) {
    NxU32 nv = static_cast<NxU32>(g.points.size());
    NxU32 nt = g.triangleCount();
    Fnv1a sum;
    auto dword = [&](NxU32 v) { stream.storeDword(v); sum.add(&v, 4); };
    auto real = [&](NxF32 v) { stream.storeFloat(v); sum.add(&v, 4); };
    stream.storeDword(magic);
    stream.storeDword(kVersion);
    // Payload counts the two count words plus 12 bytes per point and per triangle: 8 points and 12
    // triangles give 8 + 96 + 144 = 248. Magic, version and payload are not hashed.
    stream.storeDword(8 + 12 * nv + 12 * nt);
    dword(nv);
    dword(nt);
    for (const NxVec3& p : g.points) { real(p.x); real(p.y); real(p.z); }
    for (NxU32 i : g.indices) dword(i);
    stream.storeDword(sum.value());
    stream.storeDword(kEndMark);
}

bool read(const NxStream& stream, NxU32 magic, NxMeshGeometry& g, NxUserOutputStream* out) {
    if (stream.readDword() != magic) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: not a cooked mesh of this kind");
        return false;
    }
    NxU32 version = stream.readDword();
    if (version != kVersion) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: unknown version %u", version);
        return false;
    }
    NxU32 payload = stream.readDword();
    Fnv1a sum;
    NxU32 nv = stream.readDword();
    NxU32 nt = stream.readDword();
    sum.add(&nv, 4);
    sum.add(&nt, 4);
    // Computed in 64 bits so huge counts cannot wrap to a matching 32-bit payload; the cap and the
    // zero checks run before anything is resized.
    uint64_t expected = 8 + 12ull * nv + 12ull * nt;
    if (payload > kMaxPayloadBytes || expected != payload || nv == 0 || nt == 0) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: corrupt header (%u points, %u triangles)", nv, nt);
        return false;
    }
    g.points.resize(nv);
    for (NxVec3& p : g.points) {
        for (int i = 0; i < 3; ++i) {
            p[i] = stream.readFloat();
            sum.add(&p[i], 4);
        }
    }
    g.indices.resize(3 * static_cast<size_t>(nt));
    for (NxU32& i : g.indices) {
        i = stream.readDword();
        sum.add(&i, 4);
    }
    NxU32 checksum = stream.readDword();
    NxU32 end = stream.readDword();
    // Checksum and end mark are verified before the values are inspected. On any failure g may be
    // left partly filled.
    if (checksum != sum.value() || end != kEndMark) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: truncated or corrupt data");
        return false;
    }
    for (const NxVec3& p : g.points)
        if (!p.isFinite()) {
            REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: a point is not finite");
            return false;
        }
    for (NxU32 i : g.indices)
        if (i >= nv) {
            REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: index %u out of range", i);
            return false;
        }
    return true;
}

bool gatherPoints(const void* points, NxU32 stride, NxU32 count, std::vector<NxVec3>& outPoints,
                  NxUserOutputStream* out) {
    // Stops at the first point that is not finite and reports its index.
    outPoints.resize(count);
    for (NxU32 i = 0; i < count; ++i) {
        outPoints[i] = pointAt(points, stride, i);
        if (!outPoints[i].isFinite()) {
            REPORT(out, NXE_INVALID_PARAMETER, "cooking: point %u is not finite", i);
            return false;
        }
    }
    return true;
}

bool gatherTriangles(const void* triangles, NxU32 stride, bool sixteenBit, NxU32 count,
                     NxU32 numVertices, bool flip, std::vector<NxU32>& indices,
                     NxUserOutputStream* out) {
    indices.resize(3 * static_cast<size_t>(count));
    for (NxU32 t = 0; t < count; ++t) {
        for (int c = 0; c < 3; ++c) {
            NxU32 i = indexAt(triangles, stride, sixteenBit, t, c);
            if (i >= numVertices) {
                REPORT(out, NXE_INVALID_PARAMETER,
                       "cooking: triangle %u names point %u of %u", t, i, numVertices);
                return false;
            }
            // Flipping sends corner 1 to slot 2 and corner 2 to slot 1, so (a, b, c) is stored as
            // (a, c, b), reversing the winding.
            indices[3 * t + (flip && c > 0 ? 3 - c : c)] = i;
        }
    }
    return true;
}

}  // namespace

bool cookConvex(const NxConvexMeshDesc& desc, NxStream& stream, NxUserOutputStream* out) {
    if (!desc.isValid()) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooking: invalid convex mesh description");
        return false;
    }
    NxMeshGeometry hull;
    std::vector<NxVec3> points;
    if (!gatherPoints(desc.points, desc.pointStrideBytes, desc.numVertices, points, out)) return false;
    if (desc.flags & NX_CF_COMPUTE_CONVEX) {
        btConvexHullComputer computer;
        // The two zeros request no shrinking of the hull.
        computer.compute(&points[0].x, sizeof(NxVec3), static_cast<int>(points.size()), 0, 0);
        for (int i = 0; i < computer.vertices.size(); ++i) {
            const btVector3& v = computer.vertices[i];
            hull.points.emplace_back(v.x(), v.y(), v.z());
        }
        // Each face is walked as a loop of edges and fanned from its first vertex: a pentagon 0..4
        // yields (0,1,2), (0,2,3), (0,3,4).
        for (int f = 0; f < computer.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
            int a = first->getSourceVertex();
            const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
            int b = e->getSourceVertex();
            for (e = e->getNextEdgeOfFace(); e != first; e = e->getNextEdgeOfFace()) {
                int c = e->getSourceVertex();
                hull.indices.insert(hull.indices.end(), {NxU32(a), NxU32(b), NxU32(c)});
                b = c;
            }
        }
    } else {
        hull.points = points;
        if (!gatherTriangles(desc.triangles, desc.triangleStrideBytes,
                             (desc.flags & NX_CF_16_BIT_INDICES) != 0, desc.numTriangles,
                             desc.numVertices, (desc.flags & NX_CF_FLIPNORMALS) != 0, hull.indices, out))
            return false;
    }
    NxReal extent = hull.points.empty() ? 0 : extentOf(hull.points);
    NxReal volume = hull.indices.empty() ? 0 : signedVolume(hull, nullptr);
    // The volume threshold scales with extent cubed, so extent 10 needs |volume| > 1e-3. The
    // negated comparison also rejects NaN, and fewer than four triangles cannot enclose volume.
    if (!(std::fabs(volume) > 1e-6f * extent * extent * extent) || hull.triangleCount() < 4) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooking: the convex hull is degenerate (no volume)");
        return false;
    }
    // Reversing every triangle makes the volume positive, which readConvex requires.
    if (volume < 0) {
        // Given triangles wound inwards: store them facing out.
        for (size_t t = 0; t < hull.indices.size(); t += 3) std::swap(hull.indices[t + 1], hull.indices[t + 2]);
    }
    write(stream, kConvexMagic, hull);
    return true;
}

bool cookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream, NxUserOutputStream* out) {
    if (!desc.isValid()) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooking: invalid triangle mesh description");
        return false;
    }
    NxMeshGeometry mesh;
    if (!gatherPoints(desc.points, desc.pointStrideBytes, desc.numVertices, mesh.points, out)) return false;
    if (!gatherTriangles(desc.triangles, desc.triangleStrideBytes, (desc.flags & NX_MF_16_BIT_INDICES) != 0,
                         desc.numTriangles, desc.numVertices, (desc.flags & NX_MF_FLIPNORMALS) != 0,
                         mesh.indices, out))
        return false;
    // Triangle meshes are stored as given, with no closure or volume check.
    write(stream, kTriangleMeshMagic, mesh);
    return true;
}

bool readConvex(const NxStream& stream, NxConvexMesh& mesh, NxUserOutputStream* out) {
    if (!read(stream, kConvexMagic, mesh.hull, out)) return false;
    NxVec3 centre;
    mesh.hullVolume = signedVolume(mesh.hull, &centre);
    // Zero, negative or NaN volume is refused.
    if (!(mesh.hullVolume > 0)) {
        REPORT(out, NXE_INVALID_PARAMETER, "cooked mesh: the convex hull has no volume");
        return false;
    }
    mesh.hullCentre = centre;
    return true;
}

bool readTriangleMesh(const NxStream& stream, NxTriangleMesh& mesh, NxUserOutputStream* out) {
    if (!read(stream, kTriangleMeshMagic, mesh.mesh, out)) return false;
    // Built only after read has filled the arrays, so Bullet points at their final storage.
    mesh.buildCollisionData();
    return true;
}

}  // namespace nxcooked
