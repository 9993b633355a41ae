#include "app/input.h"

#include <GL/glew.h>

#include <cstdlib>

#include "app/hud_texts.h"
#include "app/main_loop.h"
#include "engine/ge_camera.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "game/character.h"
#include "physics/physx_debug_renderer.h"
#include "platform/glfw/glfw2.h"

PointerMove movePointer = glfw2::setMousePos;
bool mouseArmed = false;
int lastX = 0;
int lastY = 0;

namespace {

// Whether onMouseMove has seen its first event, which only records.
bool pointerSeen = false;

// Flips a settings bit; returns whether it is now set.
bool toggleFlag(uint32_t flag) {
    settings.flags ^= flag;
    return (settings.flags & flag) != 0;
}

void toggleWireFrame() {
    bool on = toggleFlag(FLAG_WIREFRAME);
    glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
    GeHudText::showMessage(on ? "Wire Frame on" : "Wire Frame off");
}

void cycleMipmapMode() {
    static const char* const messages[] = {"Mipmapping Quality: Off", "Mipmapping Quality: Nearest Neighbour",
                                           "Mipmapping Quality: Linear"};
    settings.mipmapMode = static_cast<uint8_t>((settings.mipmapMode + 1) % 3);
    GeHudText::showMessage(messages[settings.mipmapMode]);
}

void cycleRenderMode() {
    static const char* const messages[] = {"Mode: Immediate", "Mode: Vertex Arrays", "Mode: VBO"};
    settings.renderMode = static_cast<uint8_t>((settings.renderMode + 1) % 3);
    GeHudText::showMessage(messages[settings.renderMode]);
}

void toggleAlphaBlending() {
    bool on = toggleFlag(FLAG_ALPHA_BLENDING);
    if (on) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    GeHudText::showMessage(on ? "Alpha Blending On" : "Alpha Blending Off");
}

void toggleVolumeShadows() {
    if (toggleFlag(FLAG_VOLUME_SHADOWS)) {
        GeHudText::showMessage("Volume Shadows On");
        // The next frame's ambient pass must start without these lights.
        for (Light* light : lightList) {
            if (light->inView) light->disable();
        }
    } else {
        GeHudText::showMessage("Volume Shadows Off");
        // The single pass never sets the ambient itself, and the last
        // volume-shadow frame left it at 0.
        setAmbientLight(0.05f, 0.05f, 0.05f);
    }
}

// The camera following the steering, switched by left Shift and the left button.
void toggleFollowSteer() {
    if (character != nullptr) character->followSteer = !character->followSteer;
}

}  // namespace

void onKey(int key, int action) {
    if (action != glfw2::PRESS) return;
    switch (key) {
    case glfw2::KEY_SPACE:
        // Held by the vehicle until its next update when the scene is simulating.
        Character::jump();
        break;
    case glfw2::KEY_ESC:
        running = false;
        break;
    case glfw2::KEY_F2:
        fpsText->shown = !fpsText->shown;
        GeHudText::showMessage(fpsText->shown ? "Show frames per second" : "Hide frames per second");
        break;
    case glfw2::KEY_F3:
        toggleWireFrame();
        break;
    case glfw2::KEY_F4:
        GeHudText::showMessage(toggleFlag(FLAG_BILINEAR) ? "Texture Quality: Bilinear"
                                                         : "Texture Quality: Nearest Neighbour");
        break;
    case glfw2::KEY_F5:
        cycleMipmapMode();
        break;
    case glfw2::KEY_F6:
        cycleRenderMode();
        break;
    case glfw2::KEY_F7:
        GeHudText::showMessage(toggleFlag(FLAG_DISPLAY_LISTS) ? "Display Lists On" : "Display Lists Off");
        break;
    case glfw2::KEY_F8:
        GeHudText::showMessage(toggleFlag(FLAG_FRUSTUM_CULLING) ? "View Frustum Culling On"
                                                                : "View Frustum Culling Off");
        break;
    case glfw2::KEY_F9:
        toggleAlphaBlending();
        break;
    case glfw2::KEY_F10:
        debugRenderer.visible = !debugRenderer.visible;
        GeHudText::showMessage(debugRenderer.visible ? "Debug Renderer On" : "Debug Renderer Off");
        break;
    case glfw2::KEY_F11:
        GeHudText::showMessage(toggleFlag(FLAG_CUSTOM_SHADER) ? "Use Custom Shader On"
                                                              : "Use Custom Shader Off");
        break;
    case glfw2::KEY_F12:
        toggleVolumeShadows();
        break;
    case glfw2::KEY_LSHIFT:
        toggleFollowSteer();
        break;
    default:
        break;
    }
}

void onMouseButton(int button, int /*action*/) {
    // Press and release both toggle: holding the button inverts following
    // until it is let go.
    if (button == glfw2::MOUSE_BUTTON_LEFT) toggleFollowSteer();
}

void onMouseMove(int x, int y) {
    if (!pointerSeen) {
        pointerSeen = true;
        lastX = x;
        lastY = y;
    }
    if (!mouseArmed) {
        lastX = x;
        lastY = y;
        mouseArmed = true;
        return;
    }
    GeCamera::rotate(static_cast<float>(lastX - x) / 400.0f, static_cast<float>(lastY - y) / 400.0f);
    lastX = x;
    lastY = y;
    // The event that moving the pointer raises finds the flag clear and only records.
    mouseArmed = false;
    if (std::abs(x - settings.halfWidth) > 40 || std::abs(y - settings.halfHeight) > 40) {
        lastX = settings.halfWidth;
        lastY = settings.halfHeight;
        movePointer(settings.halfWidth, settings.halfHeight);
    }
    mouseArmed = true;
}

void onWindowClose() {
    running = false;
}
