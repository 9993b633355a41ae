// Which file under "textures/" an FBX texture's file name points to.

#include <gtest/gtest.h>

#include "import/texture_lookup.h"

namespace {

TEST(TexturePath, LastPartOfTheFileName) {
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
      // With a backslash in the name only backslashes separate.
      {"C:\\maps/sub\\wood.tga", "textures/wood.tga"},
      {"C:\\maps\\sub/wood.tga", "textures/sub/wood.tga"},
      // Without any, forward slashes do: absolute paths as Blender writes them.
      {"/home/artist/maps/wood.tga", "textures/wood.tga"},
      {"maps/wood.tga", "textures/wood.tga"},
      {"maps/wood.tga/", "textures/wood.tga"},
      {"///", "textures/"},
      {"wood tga.TGA", "textures/wood tga.TGA"},
  };
  for (const Case& c : cases) EXPECT_EQ(texturePath(KString(c.fileName)), c.path) << c.fileName;
}

}  // namespace
