#include "app/input.h"

#include "app/main_loop.h"
#include "platform/glfw/glfw2.h"

void onKey(int key, int action) {
    if (action != glfw2::PRESS) return;
    switch (key) {
    case glfw2::KEY_ESC:
        running = false;
        break;
    default:
        break;
    }
}
