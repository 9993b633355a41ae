#pragma once
// What the level-import benchmarks share: an OpenGL context for the import's
// buffers and textures, a fresh physics world with the FBX objects and the
// model cache for each import, the release of everything one import made,
// and standard output silenced while the import prints its lines.

#include <GL/glew.h>
#include <GLFW/glfw3.h>

class GeBranch;

namespace benchimport {

// An invisible 64x64 window whose context is current, made on first use and
// kept for the run; false when there is no display or GLEW fails.
bool makeContextCurrent();

// A new physics world, the FBX objects and a model cache over "models/",
// with the light numbering started again; false when one could not be made.
// Makes nothing and returns false while a physics world or lights are left
// from someone else: releaseWorld deletes every light in the list.
bool startWorld();

// Deletes what importing `level` made (its nodes, the model cache with its
// prototypes, the lights, the trigger records and the textures), then the
// FBX objects and the physics world.
void releaseWorld(GeBranch* level);

// Standard output goes to /dev/null while one lives.
class Quiet {
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_;
};

}  // namespace benchimport
