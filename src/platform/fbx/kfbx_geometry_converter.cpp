// Triangulation of meshes in place.
//
// A polygon is projected onto the plane of its Newell normal, dropping the
// normal's largest axis, so the 2-D outline keeps the polygon's winding as
// positive area. A convex outline becomes a fan from corner 0 (the common
// case: quads and convex n-gons); a concave one is clipped ear by ear. Ear
// clipping costs O(n^3) in the worst case, so very large concave polygons,
// and outlines where no ear can be found (self-intersecting or degenerate
// ones), fall back to the fan; so do all concave polygons of a mesh once it
// has spent a budget of ear tests, so that no file can make it run for long.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_sdk_manager.h"

namespace {

constexpr int kMaxEarClipCorners = 256;
// Point-in-triangle tests per mesh: a fraction of a second.
constexpr long kEarTestBudget = 50'000'000;

struct Point2 {
  double x, y;
};

double cross(const Point2& a, const Point2& b, const Point2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Inside or on the border, within `tolerance`.
bool insideTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c, double tolerance) {
  return cross(a, b, p) >= -tolerance && cross(b, c, p) >= -tolerance && cross(c, a, p) >= -tolerance;
}

// Buffers reused from polygon to polygon.
struct Scratch {
  std::vector<KFbxVector4> points;
  std::vector<Point2> outline;
  std::vector<int> ring;
};

// Appends the triangles of one polygon as corner positions 0 .. n-1 within it.
void triangulatePolygon(const KFbxMesh& mesh, const int* corners, int n, std::vector<int>& out, long& budget,
                        Scratch& scratch) {
  auto fanOfCorners = [&out, n]() {
    for (int k = 1; k + 1 < n; ++k) {
      out.push_back(0);
      out.push_back(k);
      out.push_back(k + 1);
    }
  };
  if (n == 3) {
    fanOfCorners();
    return;
  }
  // Newell normal of the outline.
  double nx = 0, ny = 0, nz = 0;
  std::vector<KFbxVector4>& p = scratch.points;
  p.resize(n);
  for (int k = 0; k < n; ++k) p[k] = mesh.GetControlPointAt(corners[k]);
  for (int k = 0; k < n; ++k) {
    const KFbxVector4& a = p[k];
    const KFbxVector4& b = p[(k + 1) % n];
    nx += (a[1] - b[1]) * (a[2] + b[2]);
    ny += (a[2] - b[2]) * (a[0] + b[0]);
    nz += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  if (!(ax + ay + az > 0.0)) {  // degenerate or not finite
    fanOfCorners();
    return;
  }
  // Drop the dominant axis; order the kept two so the outline turns positively.
  int u, v;
  double sign;
  if (az >= ax && az >= ay) {
    u = 0, v = 1, sign = nz;
  } else if (ax >= ay) {
    u = 1, v = 2, sign = nx;
  } else {
    u = 2, v = 0, sign = ny;
  }
  std::vector<Point2>& q = scratch.outline;
  q.resize(n);
  for (int k = 0; k < n; ++k) q[k] = sign > 0 ? Point2{p[k][u], p[k][v]} : Point2{p[k][v], p[k][u]};

  // Turns smaller than this count as straight, and corners this close to a
  // candidate ear's border as on it: rounding must not make an ear of three
  // corners in a line, nor clip an ear that leaves three in a line.
  double minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
  for (const Point2& c : q) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  const double straight = extent * extent * 1e-12;

  bool convex = true;
  for (int k = 0; k < n && convex; ++k) convex = cross(q[k], q[(k + 1) % n], q[(k + 2) % n]) >= -straight;
  if (convex || n > kMaxEarClipCorners || budget <= 0) {
    fanOfCorners();
    return;
  }

  std::vector<int>& ring = scratch.ring;
  ring.resize(n);
  for (int k = 0; k < n; ++k) ring[k] = k;
  auto fanOfRing = [&out, &ring]() {
    for (size_t k = 1; k + 1 < ring.size(); ++k) {
      out.push_back(ring[0]);
      out.push_back(ring[k]);
      out.push_back(ring[k + 1]);
    }
  };
  size_t cursor = 0;
  while (ring.size() > 3) {
    const size_t m = ring.size();
    bool found = false;
    for (size_t tries = 0; tries < m && !found && budget > 0; ++tries) {
      cursor %= m;
      const int a = ring[(cursor + m - 1) % m], b = ring[cursor], c = ring[(cursor + 1) % m];
      if (cross(q[a], q[b], q[c]) > straight) {  // convex corner: an ear unless another corner lies inside
        found = true;
        budget -= static_cast<long>(m);
        for (size_t j = 0; j < m && found; ++j) {
          const int r = ring[j];
          if (r != a && r != b && r != c && insideTriangle(q[r], q[a], q[b], q[c], straight)) found = false;
        }
      }
      if (!found) ++cursor;
    }
    if (!found) {  // no ear (self-intersecting or degenerate outline), or out of budget
      fanOfRing();
      return;
    }
    const int a = ring[(cursor + m - 1) % m], b = ring[cursor], c = ring[(cursor + 1) % m];
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    ring.erase(ring.begin() + static_cast<long>(cursor));
  }
  fanOfRing();
}

template <class Element>
void remapElement(Element* element, const std::vector<int>& fromCorner, const std::vector<int>& fromPolygon) {
  if (!element) return;
  const std::vector<int>* from = nullptr;
  if (element->GetMappingMode() == KFbxLayerElement::eBY_POLYGON_VERTEX) from = &fromCorner;
  if (element->GetMappingMode() == KFbxLayerElement::eBY_POLYGON) from = &fromPolygon;
  if (!from) return;
  if (element->GetReferenceMode() == KFbxLayerElement::eDIRECT)
    element->GetDirectArray().Remap(*from);
  else
    element->GetIndexArray().Remap(*from);
}

}  // namespace

bool KFbxGeometryConverter::TriangulateInPlace(KFbxNode* node) {
  KFbxMesh* mesh = node ? node->GetMesh() : nullptr;
  if (!mesh) return false;
  TriangulateMesh(*mesh);
  return true;
}

void KFbxGeometryConverter::TriangulateMesh(KFbxMesh& mesh) {
  const int polygons = mesh.GetPolygonCount();
  bool allTriangles = true;
  for (int p = 0; p < polygons && allTriangles; ++p) allTriangles = mesh.GetPolygonSize(p) == 3;
  if (allTriangles) return;

  std::vector<int> corners, starts, fromCorner, fromPolygon, local;
  long budget = kEarTestBudget;
  Scratch scratch;
  corners.reserve(static_cast<size_t>(mesh.GetPolygonVertexCount()) * 2);
  const int* all = mesh.GetPolygonVertices();
  for (int p = 0; p < polygons; ++p) {
    const int first = mesh.GetPolygonVertexIndex(p), size = mesh.GetPolygonSize(p);
    if (size < 3) continue;
    local.clear();
    triangulatePolygon(mesh, all + first, size, local, budget, scratch);
    for (size_t t = 0; t < local.size(); t += 3) {
      starts.push_back(static_cast<int>(corners.size()));
      fromPolygon.push_back(p);
      for (int k = 0; k < 3; ++k) {
        corners.push_back(all[first + local[t + k]]);
        fromCorner.push_back(first + local[t + k]);
      }
    }
  }
  starts.push_back(static_cast<int>(corners.size()));
  for (int l = 0; l < mesh.GetLayerCount(); ++l) {
    KFbxLayer* layer = mesh.GetLayer(l);
    remapElement(layer->GetNormals(), fromCorner, fromPolygon);
    remapElement(layer->GetUVs(), fromCorner, fromPolygon);
    remapElement(layer->GetMaterials(), fromCorner, fromPolygon);
    remapElement(layer->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES), fromCorner, fromPolygon);
  }
  mesh.SetPolygons(std::move(corners), std::move(starts));
}
