#include <GL/glew.h>

#include "app/main_loop.h"
#include "platform/glfw/glfw2.h"

void renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfw2::swapBuffers();
}
