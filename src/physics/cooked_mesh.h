#pragma once
// A mesh cooked into memory ahead of its use, kept with whatever the cooking
// library reported while cooking it. Cooking into one touches nothing but the
// description and the record, so it may run on any thread; the main thread
// later passes the reports on and makes the SDK mesh from the bytes
// (PhysXWrapper::convexShapeFromCooked / triangleMeshShapeFromCooked), so
// the console reads as if the mesh had been cooked right then.

#include <memory>
#include <string>
#include <vector>

#include "physics/memory_buffers.h"
#include "platform/physx/nx_physics.h"

class CookedMesh final : public NxUserOutputStream {
public:
    struct Report {
        bool isError;       // reportError, else print
        NxErrorCode code;
        std::string message;
        std::string file;
        int line;
    };

    void reportError(NxErrorCode code, const char* message, const char* file, int line) override {
        reports.push_back({true, code, message, file != nullptr ? file : "", line});
    }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char* message) override { reports.push_back({false, NXE_NO_ERROR, message, "", 0}); }

    bool ok = false;            // the cooking succeeded and `bytes` holds the cooked mesh
    MemoryWriteBuffer bytes;
    // A triangle mesh already read from the bytes, with its collision data
    // built (null when cooking or reading failed); handed to the SDK.
    std::unique_ptr<NxTriangleMesh> triangleMesh;
    std::vector<Report> reports;  // in the order they came
};
