// Which file under "textures/" an FBX texture's file name points to, and
// which names lead outside the game's folders.

#include <gtest/gtest.h>

#include "import/confined_names.h"
#include "import/texture_lookup.h"

namespace {

TEST(TexturePath, PartAfterTheLastBackslashOrLastPartOfAnAbsoluteName) {
  struct Case {
    const char* fileName;
    const char* path;
  } cases[] = {
      {"C:\\maps\\wood.tga", "textures/wood.tga"},
      {"wood.tga", "textures/wood.tga"},
      {"maps\\wood.tga\\", "textures/wood.tga"},
      {"\\\\server\\\\share\\wood.tga", "textures/wood.tga"},
      {"", "textures/"},
      {"\\\\\\", "textures/"},
      // Relative names: only backslashes separate; forward slashes name a
      // folder under textures/.
      {"maps/wood.tga", "textures/maps/wood.tga"},
      {"maps\\sub/wood.tga", "textures/sub/wood.tga"},
      {"wood tga.TGA", "textures/wood tga.TGA"},
      {"1:/wood.tga", "textures/1:/wood.tga"},
      // Absolute names keep their last part at either separator: Blender
      // writes the artist's absolute path.
      {"/home/artist/maps/wood.tga", "textures/wood.tga"},
      {"/home/artist/maps/wood.tga/", "textures/wood.tga"},
      {"C:\\maps\\sub/wood.tga", "textures/wood.tga"},
      {"C:/maps/wood.tga", "textures/wood.tga"},
      {"c:wood.tga", "textures/wood.tga"},
      {"///", "textures/"},
      {"C:", "textures/"},
  };
  for (const Case& c : cases) EXPECT_EQ(texturePath(KString(c.fileName)), c.path) << c.fileName;
}

TEST(ConfinedNames, ADotDotPartAtEitherSeparatorLeavesTheFolder) {
  struct Case {
    const char* name;
    bool leaves;
  } cases[] = {
      {"textures/../secret.tga", true}, {"..", true},        {"../tree", true},
      {"a/b/..", true},                 {"a\\..\\b", true},  {"textures/maps/wood.tga", false},
      {"tree..01", false},              {"...", false},      {"..tree", false},
      {"tree/..x", false},              {"", false},         {"a//b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(leavesFolder(c.name), c.leaves) << c.name;
}

}  // namespace
