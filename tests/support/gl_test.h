#pragma once
// The one OpenGL window of a GL test program, shared by every GL test area:
// opened through the game's own window layer (glfw2), so that the game's code
// that swaps buffers, polls keys or moves the pointer finds it, with GLEW
// initialised and the vertex-buffer extension checked, as the start-up
// requires. It is opened by the first test that needs it and left open for
// the next; only a StartedGame case (started_game.h), whose start-up opens
// the game's own window, closes it first, and the next GlTest opens it
// again. ./test runs the GL tests under Xvfb.
//
// Fixtures open it from SetUp and never from SetUpTestSuite: GoogleTest
// answers a fatal failure in SetUpTestSuite by marking the suite's tests
// skipped, and ctest then counts them as skipped instead of failed.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace testgl {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// Starts GLFW (through the game's window layer), trying again when the X
// server refuses the connection for a moment; false when it never starts.
bool startGlfw();

// Opens the window on the first call; later calls check what it offers.
::testing::AssertionResult openWindow();

// The state every GL test starts from: OpenGL's initial state for what the
// tests touch (no lighting, texturing, blending, depth or stencil test, face
// culling or program; identity matrices, modelview current; byte-packed
// read-back), the back buffer cleared to black with depth 1 and stencil 0,
// and no pending error. The game's own fixed state (app/gl_state.h) is left
// to the tests that draw as the game does.
void resetState();

// RGBA or stencil of the whole back buffer, bottom row first.
std::vector<uint8_t> readColor();
std::vector<uint8_t> readStencil();
// RGBA of one pixel of the back buffer.
std::array<uint8_t, 4> pixel(int x, int y);

}  // namespace testgl

// A test with the window open and reset, and the settings at their defaults
// for a window of the test size. TearDown fails the test on an OpenGL error.
class GlTest : public ::testing::Test {
public:
    static constexpr int WIDTH = testgl::WIDTH;
    static constexpr int HEIGHT = testgl::HEIGHT;

protected:
    void SetUp() override;
    void TearDown() override;

    static std::vector<uint8_t> readColor() { return testgl::readColor(); }
    static std::vector<uint8_t> readStencil() { return testgl::readStencil(); }
};
