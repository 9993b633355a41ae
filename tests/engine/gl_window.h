#pragma once
// A real OpenGL context for the engine tests: one visible 1024x768 GLFW window
// for the test program (Xvfb provides the display), GLEW initialised, and a
// reset of the state the tests touch before each test.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class GlWindowTest : public ::testing::Test {
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // RGBA of the whole back buffer, bottom row first.
    static std::vector<uint8_t> readColor();
    // Stencil values of the back buffer, bottom row first.
    static std::vector<uint8_t> readStencil();

    static GLFWwindow* window;
};
