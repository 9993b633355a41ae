// Reading a whole FBX file held in memory: the importer's work after it has
// read the file's bytes (also what the fuzz target and the tests drive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KFbxScene;

namespace fbxfile {

struct LoadResult {
  int errorId = 0;  // a KFbxImporter::EError
  std::string errorText;
  int version = 0;  // the file's FBX version (7400 for 7.4), 0 when unknown
};

// Fills `scene` (cleared first) from `bytes`; on failure the scene stays empty.
LoadResult loadFromBytes(std::vector<uint8_t> bytes, KFbxScene& scene);

}  // namespace fbxfile
