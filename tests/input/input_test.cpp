// The key and pointer callbacks against the game's real objects: the HUD
// texts (for the messages), the follow camera (for mouse look), lights, the
// debug view and the settings.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/game_clock.h"
#include "app/hud_texts.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "engine/ge_camera.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "gl_test.h"
#include "physics/physx_debug_renderer.h"
#include "physics_test.h"
#include "platform/glfw/glfw2.h"

namespace {

// Drives onKey and onMouseMove directly and checks what each event leaves behind: settings flags
// and modes, the HUD message text and its shown state, GL state, the lights' on state, the
// camera's yaw and pitch, and the recorded pointer position. SetUp builds everything those
// callbacks read, including a camera that is also the mouse camera, and resets the shared state a
// previous test may have changed: running, the debug view, the mouse arming and the light list.
// TearDown frees all of it and nulls the pointers. MouseLook runs one test over a table of pointer
// movements.
class Input : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The rest needs the GL context GlTest makes; on its fatal failure nothing else is built.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testphysics::start());
        // createHudTexts prints; the capture swallows that output, and reading it back ends the
        // capture.
        testing::internal::CaptureStdout();
        resetHudTexts();
        createHudTexts();
        testing::internal::GetCapturedStdout();
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        // Mouse moves turn mouseCamera, so pointing it at this camera lets the tests read the turn
        // from camera.
        mouseCamera = camera;
        running = true;
        debugRenderer.visible = 0;
        mouseArmed = false;
        // The volume-shadow test reads GL_LIGHT0 and GL_LIGHT1 for the two lights it makes, so
        // numbering restarts here and the list starts empty.
        nextLightId = GL_LIGHT0;
        lightList.clear();
    }

    void TearDown() override {
        hud.clear();
        deleteHudTexts();
        delete clockText;
        delete itemsText;
        // Nulled so that a later SetUp or test never sees freed texts or a freed camera.
        clockText = itemsText = nullptr;
        for (Light* light : lightList) delete light;
        lightList.clear();
        delete camera;
        camera = mouseCamera = nullptr;
        testphysics::stop();
        GlTest::TearDown();
    }

    // Sends both edges; the escape test shows a release alone does nothing.
    static void press(int key) {
        onKey(key, glfw2::PRESS);
        onKey(key, glfw2::RELEASE);
    }
    // A null text reads as an empty message.
    static std::string message() { return messageText->text ? messageText->text : ""; }
};

TEST_F(Input, FlagKeysToggleTheirBitAndSayTheNewState) {
    struct FlagKey {
        int key;
        uint32_t flag;
        const char* onText;
        const char* offText;
    };
    const FlagKey keys[] = {
        {glfw2::KEY_F3, FLAG_WIREFRAME, "Wire Frame on", "Wire Frame off"},
        {glfw2::KEY_F4, FLAG_BILINEAR, "Texture Quality: Bilinear", "Texture Quality: Nearest Neighbour"},
        {glfw2::KEY_F7, FLAG_DISPLAY_LISTS, "Display Lists On", "Display Lists Off"},
        {glfw2::KEY_F8, FLAG_FRUSTUM_CULLING, "View Frustum Culling On", "View Frustum Culling Off"},
        {glfw2::KEY_F9, FLAG_ALPHA_BLENDING, "Alpha Blending On", "Alpha Blending Off"},
        {glfw2::KEY_F11, FLAG_CUSTOM_SHADER, "Use Custom Shader On", "Use Custom Shader Off"},
        {glfw2::KEY_F12, FLAG_VOLUME_SHADOWS, "Volume Shadows On", "Volume Shadows Off"},
    };
    for (const FlagKey& k : keys) {
        // Two presses per key: the first sets the bit, the second clears it, so each key leaves
        // settings.flags as it found them.
        for (int press_count = 0; press_count < 2; ++press_count) {
            const uint32_t before = settings.flags;
            press(k.key);
            // XOR with the earlier flags shows this key changed its own bit and no other.
            EXPECT_EQ(settings.flags, before ^ k.flag) << k.onText;
            EXPECT_EQ(message(), (settings.flags & k.flag) ? k.onText : k.offText);
            EXPECT_TRUE(messageText->shown);
        }
    }
}

TEST_F(Input, KeysChangeTheRenderStateTheyName) {
    GLint mode[2];
    press(glfw2::KEY_F3);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    press(glfw2::KEY_F3);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);

    // Blending is set on first, so the first F9 is seen turning it off and the second turning it
    // back on.
    glEnable(GL_BLEND);
    press(glfw2::KEY_F9);   // blending was on by default
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    press(glfw2::KEY_F9);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    press(glfw2::KEY_F10);
    EXPECT_EQ(debugRenderer.visible, 1);
    EXPECT_EQ(message(), "Debug Renderer On");
    press(glfw2::KEY_F10);
    EXPECT_EQ(debugRenderer.visible, 0);
    EXPECT_EQ(message(), "Debug Renderer Off");
}

TEST_F(Input, ModeKeysCycleThroughThree) {
    const char* const mipmap[] = {"Mipmapping Quality: Off", "Mipmapping Quality: Nearest Neighbour",
                                  "Mipmapping Quality: Linear"};
    for (int i = 0; i < 3; ++i) {
        press(glfw2::KEY_F5);
        EXPECT_EQ(settings.mipmapMode, i);
        EXPECT_EQ(message(), mipmap[i]);
    }
    // 7 is out of range for the three modes; F6 takes it to 2 (VBO), and the next press wraps it
    // to 0.
    settings.renderMode = 7;   // allowed by the settings file
    press(glfw2::KEY_F6);
    EXPECT_EQ(settings.renderMode, 2);
    EXPECT_EQ(message(), "Mode: VBO");
    press(glfw2::KEY_F6);
    EXPECT_EQ(settings.renderMode, 0);
    EXPECT_EQ(message(), "Mode: Immediate");
}

TEST_F(Input, FrameRateKeyTogglesTheTextNotTheSetting) {
    ASSERT_FALSE(fpsText->shown);
    press(glfw2::KEY_F2);
    EXPECT_TRUE(fpsText->shown);
    EXPECT_EQ(message(), "Show frames per second");
    press(glfw2::KEY_F2);
    EXPECT_FALSE(fpsText->shown);
    EXPECT_EQ(message(), "Hide frames per second");
    // F2 changes only the text's visibility; the settings bit stays clear.
    EXPECT_EQ(settings.flags & FLAG_SHOW_FPS, 0u);
}

TEST_F(Input, VolumeShadowKeySetsAmbientOrTurnsOffLightsInView) {
    Light* inView = new Light();
    Light* outOfView = new Light();
    lightList = {inView, outOfView};
    inView->inView = 1;
    inView->enable();
    outOfView->inView = 1;
    outOfView->enable();
    outOfView->inView = 0;   // left the view while enabled

    // Ambient starts at zero, so reading 0.05 after the press shows the key set it.
    setAmbientLight(0, 0, 0);
    press(glfw2::KEY_F12);   // off
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.05f);
    EXPECT_EQ(inView->on, 1) << "turning shadows off leaves the lights alone";

    // Turning shadows on disables only lights marked in view; outOfView was enabled and then
    // marked out of view, so it stays on.
    press(glfw2::KEY_F12);   // on
    EXPECT_EQ(inView->on, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(outOfView->on, 1) << "a light out of view stays enabled";
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
}

TEST_F(Input, EscapeEndsTheLoopAndOtherKeysOrReleasesDoNothing) {
    const Settings before = settings;
    // Releases, F1 and 'Q' change nothing: the loop runs on, flags are unchanged and no message
    // shows.
    onKey(glfw2::KEY_ESC, glfw2::RELEASE);
    onKey(glfw2::KEY_F3, glfw2::RELEASE);
    press(glfw2::KEY_F1);
    press('Q');
    EXPECT_TRUE(running);
    EXPECT_EQ(settings.flags, before.flags);
    EXPECT_FALSE(messageText->shown);
    press(glfw2::KEY_ESC);
    EXPECT_FALSE(running);
}

TEST_F(Input, TheFirstPointerEventOnlyRecords) {
    const float yaw = camera->yaw, pitch = camera->pitch;
    // With no earlier position to compare, this event sets lastX and lastY and arms the mouse
    // without turning the camera.
    onMouseMove(100, 100);
    EXPECT_EQ(camera->yaw, yaw);
    EXPECT_EQ(camera->pitch, pitch);
    EXPECT_EQ(lastX, 100);
    EXPECT_EQ(lastY, 100);
    EXPECT_TRUE(mouseArmed);
}

// From the window centre to the centre plus (dx, dy): the camera turns by the
// movement at 400 pixels per radian; more than 40 pixels off on either axis
// puts the recorded position back at the centre.
struct PointerCase {
    const char* name;
    int dx, dy;
    bool recentred;
};

// Lets gtest print a case by its name.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

class MouseLook : public Input, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(MouseLook, TurnsByTheMovementAndRecentresPast40Pixels) {
    const PointerCase& c = GetParam();
    const int cx = settings.halfWidth, cy = settings.halfHeight;
    onMouseMove(cx, cy);   // the first event only records
    const float yaw = camera->yaw, pitch = camera->pitch;
    onMouseMove(cx + c.dx, cy + c.dy);
    // Right40Stays: dx 40 lowers yaw by 40 / 400 = 0.1 radian, and dy 0 leaves pitch as it was.
    EXPECT_FLOAT_EQ(camera->yaw, yaw - c.dx / 400.0f);
    EXPECT_FLOAT_EQ(camera->pitch, pitch - c.dy / 400.0f);
    EXPECT_EQ(lastX, c.recentred ? cx : cx + c.dx);
    EXPECT_EQ(lastY, c.recentred ? cy : cy + c.dy);
    EXPECT_TRUE(mouseArmed);
}

// Each axis is tried at 40, which stays, and 41, which recentres; the diagonal is at the limit on
// both axes and stays.
const PointerCase POINTER_CASES[] = {
    {"Right40Stays", 40, 0, false},   {"Right41Recentres", 41, 0, true},
    {"Left41Recentres", -41, 0, true}, {"Down40Stays", 0, 40, false},
    {"Down41Recentres", 0, 41, true}, {"Up41Recentres", 0, -41, true},
    {"Diagonal40Stays", 40, -40, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, MouseLook, ::testing::ValuesIn(POINTER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Only an event more than 40 pixels from the centre on either axis moves the
// pointer, and it moves it to the centre. The move is watched through the
// replaceable pointer mover: the X server's pointer is shared by every test
// program on the display, so reading it back races with them.
std::vector<std::pair<int, int>> pointerMoves;

TEST_F(Input, MouseLookMovesThePointerToTheCentreOnlyPast40Pixels) {
    pointerMoves.clear();
    // The recorder stands in for the real mover and is put back before the checks, so a failed
    // expectation never leaves it installed.
    movePointer = [](int x, int y) { pointerMoves.emplace_back(x, y); };
    const int cx = settings.halfWidth, cy = settings.halfHeight;
    onMouseMove(cx, cy);
    onMouseMove(cx + 40, cy - 40);
    EXPECT_TRUE(pointerMoves.empty());
    onMouseMove(cx + 100, cy);
    onMouseMove(cx, cy + 41);
    movePointer = glfw2::setMousePos;
    // The moves of 100 and 41 pixels each send the pointer to the centre once; the move of (40,
    // -40) sends nothing.
    const std::vector<std::pair<int, int>> centre2 = {{cx, cy}, {cx, cy}};
    EXPECT_EQ(pointerMoves, centre2);
}

}  // namespace
