#pragma once
// The shader scope: a branch that draws its children with the custom GLSL
// Phong program while settings flag FLAG_CUSTOM_SHADER is set, and like a
// plain GeBranch while it is clear. The program is built once, by the
// constructor, from "shader/phong_basic.vert" and "shader/phong_basic.frag"
// (relative to the working directory). `enter` makes it current and hands it
// `lightNumber` as the uniform "lightNumber"; `leave` makes the enclosing
// scope's program current again through `shaderProgramStack`, or 0
// (fixed-function shading) at the outermost scope. A source that cannot be
// read, a shader that does not compile or a program that does not link prints
// one console line and leaves `program` 0, so the branch then draws with
// fixed-function shading. Main thread only, with the OpenGL context current
// and GLEW initialised.

#include <cstdint>
#include <deque>

#include "engine/ge_node.h"
#include "platform/file/regular_file.h"   // OpenFailure

class GeBranchShader : public GeBranch {
public:
    GeBranchShader();
    GeBranchShader(const GeBranchShader&) = delete;
    GeBranchShader& operator=(const GeBranchShader&) = delete;

    void enter() override;
    void leave() override;

    // The OpenGL program object; 0 when it could not be built.
    uint32_t program;
    // Location of the uniform "lightNumber"; -1 when the program has none.
    int32_t lightNumberLocation;
    // The pass being drawn, handed to the shader at every enter: -1 all lights
    // of the frame plus the global ambient, -2 the global ambient alone, 0 to
    // 7 the additive pass of that one OpenGL light (GL_LIGHT0 + n).
    int32_t lightNumber;

private:
    void buildShaderProgram();
};

// The programs made current by the shader scopes being drawn, innermost at
// the back; empty between frames.
extern std::deque<uint32_t> shaderProgramStack;

// The whole file as zero-terminated text in a buffer from malloc (the caller
// frees it), or null when the file cannot be opened, cannot be read or is
// empty. Only a regular file is read: a FIFO, a directory or a device in its
// place gives null at once, with *why (when given) NotRegular. *why is None
// for a file that opened, even an empty one.
char* readTextFile(const char* path, OpenFailure* why = nullptr);
