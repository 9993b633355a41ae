#include "platform/fbx/fbx_load.h"

#include <cstdio>
#include <new>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_scene_builder.h"
#include "platform/fbx/kfbx_scene.h"
#include "platform/fbx/kfbx_sdk_manager.h"

namespace fbxfile {

namespace {

std::string versionText(int version) {
  return std::to_string(version / 1000) + "." + std::to_string(version / 100 % 10) + "." +
         std::to_string(version % 100);
}

// The version in an ASCII file's first comment, "; FBX 7.4.0 project file".
int asciiCommentVersion(const std::vector<uint8_t>& bytes) {
  const size_t n = bytes.size() < 256 ? bytes.size() : 256;
  const std::string head(bytes.begin(), bytes.begin() + static_cast<long>(n));
  const size_t at = head.find("; FBX ");
  if (at == std::string::npos) return 0;
  int major = 0, minor = 0, revision = 0;
  if (std::sscanf(head.c_str() + at, "; FBX %d.%d.%d", &major, &minor, &revision) != 3) return 0;
  if (major < 0 || major > 99 || minor < 0 || minor > 9 || revision < 0 || revision > 99) return 0;
  return major * 1000 + minor * 100 + revision;
}

}  // namespace

LoadResult loadFromBytes(std::vector<uint8_t> bytes, KFbxScene& scene) {
  LoadResult result;
  scene.Clear();
  auto fail = [&result](KFbxImporter::EError id, std::string text) {
    result.errorId = id;
    result.errorText = std::move(text);
    return result;
  };
  Document doc;
  doc.bytes = std::move(bytes);
  doc.binary = isBinaryFbx(doc.bytes);
  doc.version = doc.binary ? binaryVersion(doc.bytes) : asciiCommentVersion(doc.bytes);
  auto versionSupported = [&]() {
    result.version = doc.version;
    if (doc.version > kFbxNewestVersion) {
      fail(KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_YET,
           "File version " + versionText(doc.version) + " is not supported yet");
      return false;
    }
    if (doc.version < kFbxOldestVersion) {
      fail(KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE,
           "File version " + versionText(doc.version) + " is no longer supported");
      return false;
    }
    return true;
  };

  try {
    std::string error;
    if (doc.binary) {
      // A header too short to hold a version reads as version 0: that file
      // is damaged, not old, and the parser says so. A whole header is
      // judged by its version before the records are parsed.
      if (doc.version != 0 && !versionSupported()) return result;
      if (!parseBinary(doc, error)) return fail(KFbxImporter::eFILE_CORRUPTED, error);
      if (!versionSupported()) return result;
    } else {
      // A version in the leading comment is checked before parsing, so that
      // an old file reports its version rather than a parse error.
      if (doc.version != 0 && !versionSupported()) return result;
      if (!parseAscii(doc, error)) {
        // Without the leading comment nothing says this text was meant as FBX.
        if (doc.version == 0)
          return fail(KFbxImporter::eUNKNOWN_FILE_FORMAT, "The file is not an FBX file (" + error + ")");
        return fail(KFbxImporter::eFILE_CORRUPTED, error);
      }
      const Record* header = doc.root.child("FBXHeaderExtension");
      const Record* version = header ? header->child("FBXVersion") : nullptr;
      if (version && version->values.size() == 1 && version->values[0].kind == Value::Int &&
          version->values[0].integer > 0 && version->values[0].integer < 1000000)
        doc.version = static_cast<int>(version->values[0].integer);
      if (doc.version == 0) return fail(KFbxImporter::eUNKNOWN_FILE_FORMAT, "The file is not an FBX file");
      if (!versionSupported()) return result;
    }
    if (!SceneBuilder::build(doc, scene, error)) return fail(KFbxImporter::eFILE_CORRUPTED, error);
  } catch (const std::bad_alloc&) {
    scene.Clear();
    return fail(KFbxImporter::eFILE_CORRUPTED, "Out of memory reading the file");
  }
  return result;
}

}  // namespace fbxfile
