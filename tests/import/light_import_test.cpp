// Lights of a level in a real OpenGL context and physics world: what point
// lights become (position, colour, attenuation, range), what spot and
// directional lights and lights without a usable intensity do, and the ninth
// point light.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "engine/light.h"
#include "import/level_import.h"
#include "import_world.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

using LightImport = ImportWorld;

TEST_F(LightImport, PointLightsAttenuatedByTheirIntensity) {
  install("levels/lights.fbx", "levels/level1.FBX");
  GeBranch& level = importLevelFile(LEVEL_PATH);
  EXPECT_TRUE(level.empty());
  ASSERT_EQ(lightList.size(), 9u) << "the two first, then the seven extra ones";
  const std::vector<Light*> lights(lightList.begin(), lightList.end());

  struct Case {
    int index;
    float position[3];
    float color[3];
    float linear, quadratic, range;
  };
  const Case cases[] = {
      // Intensity 100: terms 1, 0.001 and 0.01, range sqrt(2000.0025) - 0.05.
      // The node's rotation and scaling play no part.
      {0, {1, 2, 3}, {1, 0.5f, 0.25f}, 0.001f, 0.01f, 44.671387f},
      // Intensity 1: terms 1, 0.1 and 1, range about 4.4224.
      {1, {-4, 5, -6}, {1, 1, 1}, 0.1f, 1.0f, 4.4224f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Light& light = *lights[c.index];
    EXPECT_EQ(light.glLight, GL_LIGHT0 + c.index);
    EXPECT_EQ(light.position[0], c.position[0]);
    EXPECT_EQ(light.position[1], c.position[1]);
    EXPECT_EQ(light.position[2], c.position[2]);
    EXPECT_EQ(light.position[3], 1.0f);
    EXPECT_EQ(light.constantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(light.linearAttenuation, c.linear);
    EXPECT_FLOAT_EQ(light.quadraticAttenuation, c.quadratic);
    ASSERT_NE(light.sphereShape, nullptr);
    EXPECT_NEAR(light.sphereShape->getRadius(), c.range, 1e-4f);
    const NxVec3 at = light.sphereActor->getGlobalPosition();
    EXPECT_EQ(at.x, c.position[0]);
    EXPECT_EQ(at.z, c.position[2]);

    GLfloat diffuse[4], specular[4], quadratic = 0;
    glGetLightfv(light.glLight, GL_DIFFUSE, diffuse);
    glGetLightfv(light.glLight, GL_SPECULAR, specular);
    glGetLightfv(light.glLight, GL_QUADRATIC_ATTENUATION, &quadratic);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(diffuse[i], c.color[i]) << i;
      EXPECT_EQ(specular[i], c.color[i]) << i;
    }
    EXPECT_EQ(diffuse[3], 1.0f);
    EXPECT_EQ(quadratic, c.quadratic);
  }

  // The ninth point light holds no OpenGL light but is listed with its range.
  EXPECT_EQ(lights[7]->glLight, GL_LIGHT7);
  EXPECT_EQ(lights[8]->glLight, -1);
  EXPECT_EQ(lights[8]->valid, 0);
  EXPECT_NEAR(lights[8]->sphereShape->getRadius(), 44.671387f, 1e-4f);
}

// Spot and directional lights make nothing and print nothing beyond their
// node lines; a point light whose intensity gives no range is skipped with
// one line and takes no OpenGL light.
TEST_F(LightImport, OtherLightsAndUnusableIntensitiesMakeNothing) {
  install("levels/lights.fbx", "levels/level1.FBX");
  importLevelFile(LEVEL_PATH);
  EXPECT_NE(printed.find("\tImporting FBX Node: Spot\n\tType: eLIGHT\n"
                         "\tImporting FBX Node: Sun\n\tType: eLIGHT\n"
                         "\tImporting FBX Node: Dark\n\tType: eLIGHT\n"
                         "Light Dark skipped: intensity 0 gives it no range\n"
                         "\tImporting FBX Node: Negative\n\tType: eLIGHT\n"
                         "Light Negative skipped: intensity -5 gives it no range\n"
                         "\tImporting FBX Node: Broken\n\tType: eLIGHT\n"
                         "Light Broken skipped: intensity inf gives it no range\n"
                         "\tImporting FBX Node: Extra0\n"),
            std::string::npos)
      << printed;
  // Nine lights and their spheres: nothing else was made.
  EXPECT_EQ(lightList.size(), 9u);
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 9u);
  EXPECT_EQ(nextLightId, GL_LIGHT0 + 8) << "the skipped lights took no OpenGL light";
}

}  // namespace
}  // namespace importtest
