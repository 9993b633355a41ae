// One frame of the game. With volume shadows on: an ambient pass, then for
// every light in view a stencil shadow-volume pass and an additive lit pass
// that adds the light only where no shadow volume of that light covers the
// pixel, then the transparent meshes; with them off, one lit pass with every
// light in view, then the transparent meshes. The physics debug view is drawn
// inside the camera's view, the HUD last, and the buffer swap runs the input
// callbacks.

#include <GL/glew.h>

#include "app/app_objects.h"
#include "app/main_loop.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "physics/physx_debug_renderer.h"
#include "platform/glfw/glfw2.h"

namespace {

// shaderBranch->lightNumber for passes that are not one light's.
constexpr int32_t ALL_LIGHTS_PASS = -1;
constexpr int32_t AMBIENT_PASS = -2;

// A light without an OpenGL light (past the eighth) takes part in no pass.
bool takesPart(const Light* light) {
    return light->inView && light->valid;
}

void setGlobalAmbient(float grey) {
    setAmbientLight(grey, grey, grey);
}

void enableLightsInView() {
    for (Light* light : lightList) {
        if (!takesPart(light)) continue;
        light->enable();
        light->applyPosition();
    }
}

void drawDebugView() {
    if (!debugRenderer.visible) return;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    debugRenderer.render();
}

void drawTransparentMeshes() {
    shaderBranch->enter();
    sortedBranch.render();
    shaderBranch->leave();
}

// The stencil counts, per pixel, how many of the light's shadow volumes lie
// in front of the scene's depth (depth-fail counting is set by each volume).
void shadowVolumePass(Light* light) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_LESS);
    camera->renderShadowVolume(light);
    glPopAttrib();
}

// Adds the light where the stencil count is 0, on top of the ambient image,
// at the depth the ambient pass wrote.
void litPass(Light* light) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthFunc(GL_LEQUAL);
    light->enable();
    light->applyPosition();
    camera->render();
    light->disable();
    glPopAttrib();
}

void renderWithVolumeShadows() {
    setGlobalAmbient(0.05f);
    shaderBranch->lightNumber = AMBIENT_PASS;
    camera->render();
    setGlobalAmbient(0.0f);

    for (Light* light : lightList) {
        if (!takesPart(light)) continue;
        shaderBranch->lightNumber = light->glLight - GL_LIGHT0;
        shadowVolumePass(light);
        litPass(light);
    }

    shaderBranch->lightNumber = ALL_LIGHTS_PASS;
    // The camera's render above left its view in the modelview matrix, so the
    // positions are applied in world coordinates under the view.
    enableLightsInView();
    glPushMatrix();
    camera->enter();
    drawTransparentMeshes();
    drawDebugView();
    glPopMatrix();
    // The next frame's ambient pass starts with no light enabled.
    for (Light* light : lightList) {
        if (takesPart(light)) light->disable();
    }
}

void renderSinglePass() {
    glPushMatrix();
    camera->enter();
    shaderBranch->lightNumber = ALL_LIGHTS_PASS;
    enableLightsInView();
    shaderBranch->render();
    drawTransparentMeshes();
    drawDebugView();
    glPopMatrix();
}

}  // namespace

void renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (settings.flags & FLAG_VOLUME_SHADOWS) {
        renderWithVolumeShadows();
    } else {
        renderSinglePass();
    }
    hud.render();
    glfw2::swapBuffers();
}
