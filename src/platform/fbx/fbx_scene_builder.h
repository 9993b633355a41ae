// Turns the record tree of an FBX 7 file into a KFbxScene: objects, their
// properties (with the Definitions templates as defaults), connections,
// meshes with their layers, materials, textures and lights.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/kfbx_math.h"

class KFbxScene;
class KFbxNode;
class KFbxMesh;
class KFbxObject;

namespace fbxfile {

struct MeshSource;

// The properties of one object: its own "Properties70", then its template's.
struct PropertySet {
  const Record* own = nullptr;
  const Record* fallback = nullptr;
  const Record* find(std::string_view name) const;
  double number(std::string_view name, double fallback) const;
  int64_t integer(std::string_view name, int64_t fallback) const;
  KFbxVector4 vector(std::string_view name, const KFbxVector4& fallback) const;
  std::string_view text(std::string_view name, std::string_view fallback) const;
};

class SceneBuilder {
 public:
  // False, with `error` saying why, when the file's contents are inconsistent
  // (an array of the wrong size, a polygon corner outside the control points, ...).
  static bool build(const Document& doc, KFbxScene& scene, std::string& error);

 private:
  SceneBuilder(const Document& doc, KFbxScene& scene, std::string& error);
  ~SceneBuilder();
  bool run();
  void readTemplates();
  const Record* findTemplate(std::string_view objectType, std::string_view preferred) const;
  PropertySet properties(const Record& object, std::string_view objectType, std::string_view preferred) const;
  bool readObjects();
  void readNode(const Record& record, int64_t id);
  void readMaterial(const Record& record, int64_t id);
  void readTexture(const Record& record, int64_t id);
  void readNodeAttribute(const Record& record, int64_t id);
  void readGeometry(const Record& record, int64_t id);
  bool decodeMeshes();
  bool finishMesh(MeshSource& source);
  void connect();
  void attachMeshData();
  bool fail(const std::string& why);

  const Document& doc_;
  KFbxScene& scene_;
  std::string& error_;
  std::vector<std::pair<std::string_view, const Record*>> templates_;  // object type, PropertyTemplate record
  std::unordered_map<int64_t, KFbxObject*> objects_;
  std::vector<std::unique_ptr<MeshSource>> meshes_;
  std::unordered_map<KFbxMesh*, KFbxNode*> meshOwners_;
};

}  // namespace fbxfile
