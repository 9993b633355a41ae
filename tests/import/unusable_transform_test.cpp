// Nodes placed by their pose alone (a model placement, the start marker, a
// light) whose transform cannot become a pose: a value that is not finite or
// beyond float range, in the node's own translation, rotation or scaling or
// only in its transform in the scene. Each such node is skipped with a line
// naming it and what is wrong, and the walk goes on: a sound node of the same
// kind beside it is still made. Each case is a small ASCII level written here.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <fstream>
#include <string>

#include "engine/light.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import_world.h"
#include "physics/physx_wrapper.h"
#include "pose_expectations.h"

namespace importtest {
namespace {

enum Kind { PLACEMENT, START, LAMP };

struct Fault {
  const char* what;
  const char* properties;  // the faulty node's Properties70 lines
  const char* line;        // what is wrong, as the skip line says it
};

// Every faulty node also stands at (5, 6, 7) where its fault leaves a
// translation: a marker that was not skipped would show there.
const Fault kFaults[] = {
    {"a NaN translation", "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",nan,6,7",
     "its translation (nan, 6, 7) is not finite"},
    {"an infinite rotation",
     "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",5,6,7\n"
     "P: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",0,-inf,0",
     "its rotation (0, -inf, 0) is not finite"},
    {"a scaling beyond float range",
     "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",5,6,7\n"
     "P: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",1,1,1e39",
     "its scaling (1, 1, 1e+39) is beyond float range"},
    // The root of a scene has no transform, so a top-level node's parent
    // cannot carry one; a pivot is what else reaches the transform in the
    // scene without showing in the node's own values.
    {"a NaN rotation pivot",
     "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",5,6,7\n"
     "P: \"RotationPivot\", \"Vector3D\", \"Vector\", \"\",0,nan,0",
     "its transform in the scene is not finite"},
    // Each value fits in a float; their sum does not.
    {"a translation and offset beyond float range together",
     "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",3e38,6,7\n"
     "P: \"RotationOffset\", \"Vector3D\", \"Vector\", \"\",3e38,0,0",
     "its transform in the scene is beyond float range"},
};

struct KindCase {
  Kind kind;
  const char* what;
  const char* sound;  // the sound node, first in the level (a start marker wins when last)
  const char* bad;    // the faulty node
  const char* type;   // its type line
  const char* skip;   // the skip line's start, before what is wrong
};

const KindCase kKinds[] = {
    {PLACEMENT, "placement", "MLxDAbox01", "MLxDAbox02", "Type: eNULL", "\tPlacement MLxDAbox02 skipped: "},
    {START, "start marker", "MSgood", "MSbad", "Type: eNULL", "\tStart marker MSbad skipped: "},
    {LAMP, "lamp", "Lamp", "LampBad", "Type: eLIGHT", "Light LampBad skipped: "},
};

// One top-level node and its attribute, with ids id and id + 1.
std::string node(const KindCase& k, const std::string& name, const std::string& properties, int id) {
  const bool lamp = k.kind == LAMP;
  std::string text = "\tModel: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + (lamp ? "Light" : "Null") +
                     "\" {\n\t\tProperties70:  {\n";
  size_t start = 0;
  for (size_t end; start < properties.size(); start = end + 1) {
    end = properties.find('\n', start);
    if (end == std::string::npos) end = properties.size();
    text += "\t\t\t" + properties.substr(start, end - start) + "\n";
  }
  text += "\t\t}\n\t}\n\tNodeAttribute: " + std::to_string(id + 1) + ", \"NodeAttribute::" + name + "\", \"" +
          (lamp ? "Light" : "Null") + "\" {\n";
  if (lamp)
    text += "\t\tProperties70:  {\n\t\t\tP: \"LightType\", \"enum\", \"\", \"\",0\n"
            "\t\t\tP: \"Intensity\", \"Number\", \"\", \"A\",100\n\t\t}\n";
  return text + "\t}\n";
}

// The level: the faulty node first for placements and lamps, so that the
// sound one shows the walk went on; for start markers the sound one first,
// so that a faulty one that was not skipped would move the vehicle last.
std::string level(const KindCase& k, const Fault& f) {
  const std::string sound = node(k, k.sound, "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3", 101);
  const std::string bad = node(k, k.bad, f.properties, 103);
  return std::string("; FBX 7.4.0 project file\n; A ") + k.what + " with " + f.what +
         ", and a sound one at (1, 2, 3).\n"
         "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n}\n"
         "Objects:  {\n" + (k.kind == START ? sound + bad : bad + sound) + "}\n"
         "Connections:  {\n\tC: \"OO\",101,0\n\tC: \"OO\",102,101\n\tC: \"OO\",103,0\n\tC: \"OO\",104,103\n}\n";
}

class UnusableTransforms : public ImportWorld {
 protected:
  // Imports the level of one kind and fault; a failed assertion ends only
  // this case.
  void checkCase(const KindCase& k, const Fault& f) {
    std::ofstream(LEVEL_PATH) << level(k, f);
    GeActor* vehicle = nullptr;
    if (k.kind == START) {
      vehicle = getActor("box", false);
      ASSERT_NE(vehicle, nullptr);
      vehicle->actor->setGlobalPosition(NxVec3(-1, -1, -1));
      startMarkerTarget = vehicle;
    }
    const size_t lightsBefore = lightList.size();
    const int32_t nextLightBefore = nextLightId;
    const NxU32 actorsBefore = physXWrapper.scene->getNbActors();

    GeBranch& branch = importLevelFile(LEVEL_PATH);
    startMarkerTarget = nullptr;

    const std::string lines = std::string("\tImporting FBX Node: ") + k.bad + "\n\t" + k.type + "\n" + k.skip +
                              f.line + "\n";
    const size_t found = printed.find(lines);
    EXPECT_NE(found, std::string::npos) << printed;
    if (found != std::string::npos) {
      EXPECT_EQ(printed.find("not finite", found + lines.size()), std::string::npos)
          << "only the skip line speaks of it: " << printed;
    }
    // The placement's model, or the sound lamp's sphere; nothing for the
    // skipped node.
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore + (k.kind == START ? 0u : 1u));
    switch (k.kind) {
      case PLACEMENT:
        ASSERT_EQ(branch.size(), 1u) << "only the sound placement";
        EXPECT_EQ(levelActors().back()->tag, "01");
        expectVec(levelActors().back()->actor->getGlobalPosition(), 1, 2, 3);
        break;
      case START:
        EXPECT_TRUE(branch.empty());
        expectVec(vehicle->actor->getGlobalPosition(), 1, 2, 3);
        break;
      case LAMP:
        EXPECT_TRUE(branch.empty());
        ASSERT_EQ(lightList.size(), lightsBefore + 1) << "only the sound lamp";
        EXPECT_EQ(lightList.back()->glLight, nextLightBefore) << "the skipped lamp took none";
        EXPECT_EQ(lightList.back()->position[0], 1.0f);
        EXPECT_EQ(lightList.back()->position[2], 3.0f);
        break;
    }
  }
};

TEST_F(UnusableTransforms, MarkersAndLampsAreSkippedWithALineNamingTheirFault) {
  install("models/box.fbx", "models/box.FBX");
  for (const KindCase& k : kKinds) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(k.what) + " with " + f.what);
      checkCase(k, f);
    }
  }
}

}  // namespace
}  // namespace importtest
