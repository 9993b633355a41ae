#pragma once
// Shadow volumes drawn as the frame draws them, for the tests that read back
// the stencil they leave: a flat floor to catch them, the stencil state the
// frame's shadow pass sets around the volumes, and both together.

#include <cstdint>
#include <functional>
#include <vector>

#include "gl_test.h"

namespace testgl {

// The rectangle [-halfX, halfX] x [-halfY, halfY] at height z, facing up:
// wound counter-clockwise seen from above.
void drawFlatQuad(double halfX, double halfY, double z = 0);

// The state the frame's shadow pass sets around the volumes: the stencil test
// on, every bit written, always passing; colour and depth writes off; face
// culling and the depth test on, depth LESS. The volumes choose their own
// stencil operation and culled face.
void enterShadowPass();
// Back to GlTest's state for all that enterShadowPass and the volumes set:
// stencil test, face culling and depth test off, colour and depth writes on,
// back faces culled, the stencil kept.
void leaveShadowPass();

// The stencil left by the volumes castVolume draws over a floor at z = 0 of
// [-halfX, halfX] x [-halfY, halfY], in the current view: the buffers
// cleared, the floor's depth written (depth LEQUAL, no culling), castVolume
// called inside enterShadowPass and leaveShadowPass, the stencil read back.
std::vector<uint8_t> stencilOverFloor(double halfX, double halfY, const std::function<void()>& castVolume);

}  // namespace testgl
