/*
 * Implements the reader registry, the importer and the SDK manager. The registry maps its one
 * extension to format 0. The importer reads the whole file into memory, refusing anything that is
 * not a regular file or is over 1 GiB, passes the bytes to fbxfile::loadFromBytes, and keeps the
 * parsed scene in read_ until Import moves it into the caller's scene. Every failure goes through
 * Fail, which records the error and drops any parsed scene. The manager tags each object it
 * creates with itself, so that KFbxObject::Destroy can find the object and erase it from the
 * owning list.
 */
#include "platform/fbx/kfbx_sdk_manager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/fbx/fbx_load.h"
#include "platform/fbx/fbx_text.h"
#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_scene.h"
#include "platform/file/regular_file.h"

namespace {

// A format number is its index in this array; the native reader is index 0.
constexpr const char* kReaderExtensions[] = {"fbx"};
// Larger files are refused rather than read: no level comes near this.
constexpr long kMaxFileBytes = 1L << 30;

}  // namespace

// ---- registry ----

int KFbxIOPluginRegistry::GetReaderFormatCount() const {
  return static_cast<int>(sizeof(kReaderExtensions) / sizeof(kReaderExtensions[0]));
}

const char* KFbxIOPluginRegistry::GetReaderFormatExtension(int format) const {
  return format >= 0 && format < GetReaderFormatCount() ? kReaderExtensions[format] : nullptr;
}

int KFbxIOPluginRegistry::DetectReaderFileFormat(const char* path) const {
  // strrchr finds the last '.', so "a.b.fbx" is compared as "fbx"; a dot inside a directory name,
  // as in "dir.v2/level", leaves a non-matching tail and falls back to the native reader.
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return GetNativeReaderFormat();
  for (int f = 0; f < GetReaderFormatCount(); ++f)
    if (fbxfile::equalsIgnoringCase(dot + 1, kReaderExtensions[f])) return f;
  return GetNativeReaderFormat();
}

// ---- importer ----

KFbxImporter::KFbxImporter(std::string name) : KFbxObject(std::move(name)) {}
KFbxImporter::~KFbxImporter() = default;

bool KFbxImporter::SetFileFormat(int format) {
  // A temporary registry is enough here because the format list is fixed and the same for every
  // manager.
  if (format < 0 || format >= KFbxIOPluginRegistry().GetReaderFormatCount()) return false;
  format_ = format;
  return true;
}

bool KFbxImporter::Fail(EError id, std::string text) {
  errorId_ = id;
  errorText_ = std::move(text);
  // Dropping read_ means that a later Import after this failure finds nothing and clears its
  // scene.
  read_.reset();
  return false;
}

bool KFbxImporter::Initialize(const char* path) {
  // Every result of an earlier call is reset first, so one importer can be initialized again for
  // another file.
  fileVersion_ = 0;
  errorId_ = eNO_ERROR;
  errorText_.clear();
  read_.reset();
  if (!path) return Fail(eFILE_NOT_OPENED, "No file name given");

  std::vector<uint8_t> bytes;
  {
    // Only a regular file is read: a FIFO in the level's place would keep a
    // plain fopen waiting for a writer, and the game's start-up with it.
    OpenFailure why = OpenFailure::None;
    std::FILE* file = openRegularFile(path, &why);
    if (!file) {
      const std::string cannot = std::string("Unable to open file \"") + path + "\"";
      switch (why) {
        case OpenFailure::NotRegular: return Fail(eFILE_NOT_OPENED, cannot + ": not a regular file");
        case OpenFailure::Other: return Fail(eFILE_NOT_OPENED, cannot + ": " + std::strerror(errno));
        default: return Fail(eFILE_NOT_OPENED, cannot);
      }
    }
    long size = -1;
    // ftell after seeking to the end gives the byte count; a failing seek leaves size at -1, which
    // the refusal below catches.
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > kMaxFileBytes || std::fseek(file, 0, SEEK_SET) != 0) {
      std::fclose(file);
      return Fail(eFILE_NOT_OPENED, std::string("Unable to read file \"") + path + "\"");
    }
    bytes.resize(static_cast<size_t>(size));
    // fread is skipped for an empty file, where bytes.data() may be null; the empty buffer still
    // goes on to the loader.
    const size_t got = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    std::fclose(file);
    if (got != bytes.size()) return Fail(eFILE_NOT_OPENED, std::string("Unable to read file \"") + path + "\"");
  }

  auto scene = std::make_unique<KFbxScene>("");
  fbxfile::LoadResult result = fbxfile::loadFromBytes(std::move(bytes), *scene);
  // The version is stored before the error check, so whatever version the loader reported stays
  // available through GetFileVersion after a failure.
  fileVersion_ = result.version;
  // The reader's text says what is wrong with the bytes; the console line
  // that prints it must also say which of the game's files they came from.
  if (result.errorId != eNO_ERROR)
    return Fail(static_cast<EError>(result.errorId), std::string(path) + ": " + result.errorText);
  read_ = std::move(scene);
  return true;
}

void KFbxImporter::GetFileVersion(int& major, int& minor, int& revision) const {
  // The last two digits are the revision, so 7712 gives 7, 7, 12.
  major = fileVersion_ / 1000;
  minor = fileVersion_ / 100 % 10;
  revision = fileVersion_ % 100;
}

bool KFbxImporter::Import(KFbxScene* scene, KFbxStreamOptionsFbxReader*) {
  if (!scene) return false;
  if (!read_) {
    scene->Clear();
    return false;
  }
  // TakeContents replaces and destroys the scene's old objects; read_ is then emptied, so a second
  // Import clears the scene and returns false.
  scene->TakeContents(*read_);
  read_.reset();
  return true;
}

// ---- manager ----

KFbxSdkManager* KFbxSdkManager::CreateKFbxSdkManager() { return new (std::nothrow) KFbxSdkManager(); }

KFbxSdkManager::~KFbxSdkManager() = default;

// delete this runs the destructor, which frees every object still in objects_; the manager pointer
// is invalid afterwards.
void KFbxSdkManager::Destroy() { delete this; }

template <class T>
T* KFbxSdkManager::Track(std::unique_ptr<T> object) {
  T* raw = object.get();
  // Setting manager_ is what lets the object's Destroy route back to DestroyObject; objects that a
  // scene adopts never get it.
  raw->manager_ = this;
  objects_.push_back(std::move(object));
  return raw;
}

KFbxScene* KFbxSdkManager::CreateKFbxScene(const char* name) {
  // A null name becomes an empty one, since a std::string cannot be built from null.
  return Track(std::make_unique<KFbxScene>(name ? name : ""));
}

KFbxImporter* KFbxSdkManager::CreateKFbxImporter(const char* name) {
  return Track(std::make_unique<KFbxImporter>(name ? name : ""));
}

KFbxGeometryConverter* KFbxSdkManager::CreateKFbxGeometryConverter(const char* name) {
  return Track(std::make_unique<KFbxGeometryConverter>(name ? name : ""));
}

KFbxStreamOptionsFbxReader* KFbxSdkManager::CreateKFbxStreamOptionsFbxReader(const char* name) {
  return Track(std::make_unique<KFbxStreamOptionsFbxReader>(name ? name : ""));
}

void KFbxSdkManager::DestroyObject(KFbxObject* object) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].get() == object) {
      // Erasing the owning pointer destroys the object; a pointer not in the list is ignored.
      objects_.erase(objects_.begin() + static_cast<long>(i));
      return;
    }
  }
}

void KFbxSdkManager::GetFileFormatVersion(int& major, int& minor, int& revision) {
  // kFbxNewestVersion is split the same way as in GetFileVersion: 7700 gives 7, 7, 0.
  major = kFbxNewestVersion / 1000;
  minor = kFbxNewestVersion / 100 % 10;
  revision = kFbxNewestVersion % 100;
}
