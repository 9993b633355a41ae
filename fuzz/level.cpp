// Feeds arbitrary bytes to the level import as "levels/level1.FBX": the whole
// walk into a fresh physics world, with the models it places read from a
// models/ folder that holds the shipped models (and the test levels' "tree"),
// and their textures uploaded into a real OpenGL context, as the start-up
// does it. Two physics steps follow, so the imported shapes collide and the
// zones report once. Everything the import made is released before the
// world goes, so every input starts alike.
//
// Needs an X display: ./test runs the fuzz targets under its Xvfb and
// scripts/fuzz starts one when none is set. The working directory is a
// scratch folder made once, removed at exit.
//
// Invariants checked for any input (abort when broken): every child of the
// level branch is an actor with a physics actor that points back at it, and
// the lights and zones the walk made are whole.
//
// The world is made and released by the import benchmarks' own functions
// (bench/import_support), so the fuzzer imports exactly as they measure.

#include <GL/glew.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ge_actor.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "import/actor_creation.h"
#include "import/level_import.h"
#include "import/trigger_zones.h"
#include "import_support.h"
#include "physics/physx_wrapper.h"

namespace {

namespace fs = std::filesystem;

std::string scratch;

void removeScratch() {
    if (!scratch.empty()) fs::remove_all(scratch);
}

// A rejected actor description ends the game; here the import goes on
// without that actor, which is what the tests observe too.
void keepGoing(int) {}

void zoneReport(NxActor* other, TriggerRecord* record, NxTriggerFlag) {
    if (other == nullptr || record == nullptr || record->actor == nullptr ||
        record->actor->userData != record)
        abort();
}

void copyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The walk prints every node; libFuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    if (!benchimport::makeContextCurrent()) {
        std::fprintf(stderr, "fuzz_level: no OpenGL window (is DISPLAY set?)\n");
        std::exit(1);
    }
    // Texel rows are byte-packed, as the game's fixed state leaves them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    char pattern[] = "/tmp/kuvo-fuzz-level-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    scratch = pattern;
    std::atexit(removeScratch);
    const fs::path source = KUVO_SOURCE_DIR;
    copyFolder(source / "data/models", fs::path(scratch) / "models");
    copyFolder(source / "data/textures", fs::path(scratch) / "textures");
    fs::copy_file(source / "tests/import/data/models/box.fbx", fs::path(scratch) / "models/tree.FBX");
    fs::create_directory(fs::path(scratch) / "levels");
    fs::current_path(scratch);

    invalidActorDescExit = keepGoing;
    startMarkerTarget = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FILE* file = std::fopen(LEVEL_PATH, "wb")) {
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        std::fclose(file);
        if (!written) abort();
    }

    if (!benchimport::startWorld()) abort();
    triggerCallbacks["itemTarget"] = zoneReport;

    GeBranch* branch = importLevel();
    for (GeNode* node : *branch) {
        const auto* object = dynamic_cast<GeActor*>(node);
        if (object == nullptr || object->actor == nullptr || object->actor->userData != object) abort();
    }
    for (const Light* light : lightList)
        if (light == nullptr || (light->sphereActor != nullptr && light->sphereActor->userData != light)) abort();
    for (const TriggerRecord* record : triggerList)
        if (record == nullptr || record->actor == nullptr || record->actor->userData != record) abort();

    for (int i = 0; i < 2; ++i) {
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }

    benchimport::releaseWorld(branch);
    triggerCallbacks.clear();
    physXWrapper.gravityDirection = NxVec3();
    return 0;
}
