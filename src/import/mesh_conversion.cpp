#include "import/mesh_conversion.h"

#include <cassert>

#include "import/prepared_meshes.h"
#include "import/texture_lookup.h"
#include "import/transforms.h"

namespace {

// Positions and normals pass through single precision on their way into
// the double arrays, as the engine's geometry was always made. The rounding
// goes through a volatile float because GCC 12.2 (Debian 12) at -O2 and above
// vectorises three neighbouring double -> float -> double round trips into
// plain double moves for the first two and so skips their rounding.
double toFloat(double value) {
  volatile float rounded = static_cast<float>(value);
  return rounded;
}

void storePosition(const KFbxXMatrix& transform, const KFbxVector4& point, double* out) {
  const KFbxVector4 moved = transform.MultT(KFbxVector4(point[0], point[1], point[2], 1.0));
  for (int i = 0; i < 3; ++i) out[i] = toFloat(moved[i]);
}

// The normal times the upper 3x3 part of normals, back to unit length; a
// zero normal (none in the file) stays zero.
void storeNormal(const KFbxXMatrix& normals, const KFbxVector4& normal, double* out) {
  KFbxVector4 turned;
  for (int c = 0; c < 3; ++c)
    turned[c] = toFloat(normal[0] * normals.Get(0, c) + normal[1] * normals.Get(1, c) + normal[2] * normals.Get(2, c));
  turned.Normalize();
  for (int i = 0; i < 3; ++i) out[i] = turned[i];
}

}  // namespace

void fillMeshArrays(const KFbxXMatrix& transform, const DiffuseLayout& layout, MeshData* data, KFbxMesh* mesh) {
  const bool textured = layout.usable;
  const int cornerCount = mesh->GetPolygonVertexCount();
  mesh->BuildMeshEdgeArray();
  const int edgeCount = mesh->GetMeshEdgeCount();

  data->positions = new double[3 * static_cast<size_t>(cornerCount)]();
  data->normals = new double[3 * static_cast<size_t>(cornerCount)]();
  data->texCoords = textured ? new double[2 * static_cast<size_t>(cornerCount)]() : nullptr;
  data->edges = new SilhouetteEdge[edgeCount];
  for (int i = 0; i < edgeCount; ++i) data->edges[i] = SilhouetteEdge{-1, -1, -1, -1};
  data->vertexCount = static_cast<uint32_t>(cornerCount);
  data->drawCount = static_cast<uint32_t>(cornerCount);
  data->edgeCount = static_cast<uint32_t>(edgeCount);

  const KFbxXMatrix normals = normalMatrix(transform);
  // A mirroring transform turns every triangle's winding around: seen from
  // where its normal points, a triangle the author wound counter-clockwise
  // comes out clockwise, and face culling and the shadow volumes, which tell
  // a triangle's front by its winding, would take the mesh inside out. Its
  // corners 1 and 2 then trade places, which winds it as the author sees it.
  const bool mirroring = transform.Determinant3() < 0.0;
  const KFbxLayer* firstLayer = mesh->GetLayer(0);
  const KFbxLayerElementUV* uvs = firstLayer != nullptr ? firstLayer->GetUVs() : nullptr;

  for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle) {
    // For a triangulated mesh first == 3 * triangle and size == 3; walking by
    // the polygon's own start and size keeps every index inside the arrays
    // even if a caller forgot to triangulate.
    const int first = mesh->GetPolygonVertexIndex(triangle);
    const int size = mesh->GetPolygonSize(triangle);
    assert(size == 3 && "buildMeshData needs a triangulated mesh");
    const bool mirrored = mirroring && size == 3;
    auto slot = [mirrored](int k) { return mirrored ? (3 - k) % 3 : k; };
    for (int k = 0; k < size; ++k) {
      const int c = first + slot(k);
      storePosition(transform, mesh->GetControlPointAt(mesh->GetPolygonVertex(triangle, k)), &data->positions[3 * c]);

      KFbxVector4 normal;  // stays zero when the mesh stores none for this corner
      mesh->GetPolygonVertexNormal(triangle, k, normal);
      storeNormal(normals, normal, &data->normals[3 * c]);

      const int edge = mesh->GetMeshEdgeIndexForPolygon(triangle, k);
      if (edge >= 0 && edge < edgeCount) {
        SilhouetteEdge& record = data->edges[edge];
        if (record.end0 < 0) {
          // The edge runs along the winding of its first triangle as stored.
          const int next = first + slot((k + 1) % size);
          record.end0 = mirrored ? next : c;
          record.end1 = mirrored ? c : next;
          record.triangle0 = triangle;
        } else {
          record.triangle1 = triangle;  // a third triangle on one edge: the last one wins
        }
      }

      if (textured) {
        // diffuseLayout checked that every corner's index is in range.
        const KFbxVector2 uv = uvs->GetDirectArray().GetAt(cornerUVIndex(*mesh, layout.mappingMode, triangle, k));
        data->texCoords[2 * c] = layout.scaleU * uv[0];
        data->texCoords[2 * c + 1] = uv[1] * layout.scaleV;
      }
    }
  }
}

void buildMeshData(KFbxXMatrix transform, Texture*& texture, MeshData* data, KFbxMesh* mesh) {
  texture = nullptr;
  // The level import may have converted this mesh already, on another thread.
  std::unique_ptr<PreparedArrays> prepared = takePreparedArrays(mesh, transform);
  DiffuseLayout layout = prepared != nullptr ? prepared->layout : diffuseLayout(*mesh);
  texture = loadMeshTexture(layout).texture;
  // Texture coordinates only go with a texture that loaded.
  layout.usable = texture != nullptr;
  if (prepared == nullptr) {
    fillMeshArrays(transform, layout, data, mesh);
    return;
  }
  prepared->handOver(*data);
  if (!layout.usable) {
    delete[] data->texCoords;
    data->texCoords = nullptr;
  }
}
