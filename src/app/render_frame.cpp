#include <GL/glew.h>

#include "app/main_loop.h"
#include "engine/ge_node.h"
#include "platform/glfw/glfw2.h"

void renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    hud.render();
    glfw2::swapBuffers();
}
