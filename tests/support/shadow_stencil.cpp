/*
 * Draws a floor quad, sets and undoes the shadow-pass state, and combines the two.
 * stencilOverFloor writes the floor's depth before enterShadowPass turns depth writes off, so the
 * volumes are depth-tested against the floor.
 */
#include "shadow_stencil.h"

namespace testgl {

void drawFlatQuad(double halfX, double halfY, double z) {
    glBegin(GL_QUADS);
    glVertex3d(-halfX, -halfY, z);
    glVertex3d(halfX, -halfY, z);
    glVertex3d(halfX, halfY, z);
    glVertex3d(-halfX, halfY, z);
    glEnd();
}

void enterShadowPass() {
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
}

void leaveShadowPass() {
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

std::vector<uint8_t> stencilOverFloor(double halfX, double halfY, const std::function<void()>& castVolume) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets floor fragments at depth 1.0, the cleared value, still pass. With culling off,
    // the floor is drawn from either side.
    glDepthFunc(GL_LEQUAL);
    drawFlatQuad(halfX, halfY);
    enterShadowPass();
    castVolume();
    leaveShadowPass();
    return readStencil();
}

}  // namespace testgl
