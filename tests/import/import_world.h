#pragma once
// The world the level and model imports run in, for their tests: the test
// program's one window (Xvfb and Mesa under ./test), the physics world, the FBX objects, an empty model cache over "models/", and a scratch
// working directory with levels/, models/ and textures/, where the game
// looks for its files. Each case starts with no lights, zones or callbacks
// and ends with everything the import made released before the physics
// world goes: the level branch's objects, the cache's prototypes and
// descriptions, the trigger records and the lights.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ge_actor.h"
#include "engine/ge_node.h"
#include "gl_test.h"
#include "import/trigger_zones.h"
#include "view_from_above.h"

namespace importtest {

class ImportWorld : public GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies tests/import/data/<fixture> into the scratch directory as <as>.
  static void install(const std::string& fixture, const std::string& as);

  // importLevel(path) with what it printed; the branch is released with the case.
  GeBranch& importLevelFile(const std::string& path);
  // The level branch's children as the objects they are.
  std::vector<GeActor*> levelActors() const;
  // getActor / getBlendableMesh with what they printed; a result that is not
  // a prototype kept by the cache is released with the case.
  GeActor* getActor(const std::string& name, bool isStatic);
  GeBlendableMesh* getBlendableMesh(const std::string& name, bool isStatic);
  // Objects made elsewhere whose release falls to the case.
  void adopt(GeActor* object) { instances_.push_back(object); }
  bool isPrototype(const GeActor* object) const;

  static void step(int count);

  // Looks straight down through view, lit by white ambient light alone so
  // that every material shows its ambient colour, with the depth test on
  // (LEQUAL) and the buffers cleared.
  static void lookFromAboveInWhiteAmbient(const testgl::ViewFromAbove& view);

  std::string printed;  // the console lines of the last import or lookup

 private:
  std::string previous_;
  std::string scratch_;
  std::vector<GeBranch*> levels_;
  std::vector<GeActor*> instances_;
};

// The trigger callback the tests register: every call, in order.
struct TriggerCall {
  NxActor* other;
  TriggerRecord* record;
  NxTriggerFlag status;
};
extern std::vector<TriggerCall> triggerCalls;
void recordTriggerCall(NxActor* other, TriggerRecord* record, NxTriggerFlag status);

}  // namespace importtest
