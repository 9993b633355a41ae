/*
 * Implements the tree walks: render brackets visible children between enter and leave, update runs
 * updateSelf first, shadows reach every child.
 */
#include "engine/ge_node.h"

#include <GL/glew.h>

void GeBranch::render() {
    enter();
    for (GeNode* child : *this) {
        if (child->visible) child->render();
    }
    leave();
}

void GeBranch::update() {
    updateSelf();
    for (GeNode* child : *this) child->update();
}

void GeBranch::renderShadowVolume(Light* light) {
    for (GeNode* child : *this) child->renderShadowVolume(light);
}

void GeHud::enter() {
    glBindTexture(GL_TEXTURE_2D, 0);
}
