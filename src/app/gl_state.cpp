#include "app/gl_state.h"

#include <GL/glew.h>

#include "engine/settings.h"

void setFixedGlState() {
    glShadeModel(GL_SMOOTH);
    if (settings.flags & FLAG_WIREFRAME) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    if (settings.flags & FLAG_ALPHA_BLENDING) glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Three bytes per texel and one bit per glyph pixel, rows not padded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
