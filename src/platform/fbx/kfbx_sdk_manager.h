// Entry points of the FBX reader: the SDK manager, the reader registry, the
// importer, the reader options and the geometry converter.
//
// The manager creates and owns scenes, importers, converters and reader
// options; each is released by its Destroy(), and whatever is left goes with
// the manager. An importer reads one file: Initialize() reads, checks and
// parses it completely (every failure is reported there, with an error number
// and text); Import() then hands the result to a scene. Everything runs on the
// calling thread except the inflating of large arrays, which Initialize()
// spreads over short-lived worker threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/kfbx_node.h"

class KFbxScene;
class KFbxMesh;

// Reader options; the reader has none to set.
class KFbxStreamOptionsFbxReader : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;
};

// The readers the SDK knows, by file-name extension.
class KFbxIOPluginRegistry {
 public:
  int GetReaderFormatCount() const;
  const char* GetReaderFormatExtension(int format) const;  // null when unknown
  int GetNativeReaderFormat() const { return 0; }           // the default reader
  // The reader whose extension matches the text after the last '.' of
  // `path`, ignoring case; the default reader when none matches or there is no '.'.
  int DetectReaderFileFormat(const char* path) const;
};

class KFbxImporter : public KFbxObject {
 public:
  enum EError {
    eNO_ERROR = 0,
    eFILE_VERSION_NOT_SUPPORTED_YET = 1,     // newer than the reader knows
    eFILE_VERSION_NOT_SUPPORTED_ANYMORE = 2,  // older than FBX 7.1
    eFILE_NOT_OPENED = 3,
    eFILE_CORRUPTED = 4,
    eUNKNOWN_FILE_FORMAT = 5,
  };

  explicit KFbxImporter(std::string name);
  ~KFbxImporter() override;

  // Chooses the reader (see KFbxIOPluginRegistry); false for an unknown one.
  bool SetFileFormat(int format);
  int GetFileFormat() const { return format_; }

  // Reads only a regular file (following links): a FIFO, a directory or a
  // device in its place fails at once with eFILE_NOT_OPENED.
  bool Initialize(const char* path);
  // The file's FBX version after Initialize (7400 gives 7, 4, 0); zeros when
  // the file has none that could be read.
  void GetFileVersion(int& major, int& minor, int& revision) const;
  // Moves what Initialize read into `scene`, replacing its contents. After a
  // failed Initialize the scene is left empty and the result is false.
  bool Import(KFbxScene* scene, KFbxStreamOptionsFbxReader* options = nullptr);

  int GetLastErrorID() const { return errorId_; }
  const char* GetLastErrorString() const { return errorText_.c_str(); }

 private:
  bool Fail(EError id, std::string text);

  int format_ = 0;
  int fileVersion_ = 0;
  int errorId_ = eNO_ERROR;
  std::string errorText_;
  std::unique_ptr<KFbxScene> read_;  // the parsed file, until Import
};

// Triangulates meshes in place.
class KFbxGeometryConverter : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;
  // Replaces every polygon of the node's mesh by triangles: a fan from the
  // first corner when the polygon is convex, ear clipping when it is concave;
  // each triangle keeps the polygon's winding. Polygons of fewer than three
  // corners are dropped. Layer data mapped by polygon vertex or by polygon
  // follows its corners and polygons. False when the node has no mesh.
  bool TriangulateInPlace(KFbxNode* node);
  static void TriangulateMesh(KFbxMesh& mesh);
};

class KFbxSdkManager {
 public:
  // Null when the manager cannot be created.
  static KFbxSdkManager* CreateKFbxSdkManager();
  // Destroys the manager and every object it made that is still alive.
  void Destroy();

  KFbxScene* CreateKFbxScene(const char* name);
  KFbxImporter* CreateKFbxImporter(const char* name);
  KFbxGeometryConverter* CreateKFbxGeometryConverter(const char* name);
  KFbxStreamOptionsFbxReader* CreateKFbxStreamOptionsFbxReader(const char* name);

  KFbxIOPluginRegistry* GetIOPluginRegistry() { return &registry_; }
  // The newest FBX version the reader reads: 7.7.0.
  static void GetFileFormatVersion(int& major, int& minor, int& revision);

  void DestroyObject(KFbxObject* object);

 private:
  KFbxSdkManager() = default;
  ~KFbxSdkManager();
  template <class T>
  T* Track(std::unique_ptr<T> object);

  KFbxIOPluginRegistry registry_;
  std::vector<std::unique_ptr<KFbxObject>> objects_;
};

// The oldest and newest file versions the reader accepts.
constexpr int kFbxOldestVersion = 7100;
constexpr int kFbxNewestVersion = 7700;
