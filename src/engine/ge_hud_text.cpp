#include "engine/ge_hud_text.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/hud_font.h"
#include "engine/settings.h"  // the window size the positions are fractions of

GeHudText* messageText = nullptr;

namespace {

constexpr float SHOWN_ALPHA = 0.3f;
constexpr int32_t MESSAGE_STEPS = 70;
constexpr int32_t FADE_STEPS = 40;     // the fade starts once fewer steps than this remain
constexpr float FADE_PER_STEP = 0.025f;
constexpr GLsizei GLYPH_COUNT = 96;
constexpr GLuint FIRST_CHARACTER = 32;

}  // namespace

GeHudText::GeHudText(const char* text, uint8_t shown, float x, float y)
    : listBase(0), x(x), y(y), shown(shown), alpha(SHOWN_ALPHA), text(text), framesLeft(-1) {
    createHudFont(this);
}

GeHudText::~GeHudText() { glDeleteLists(listBase, GLYPH_COUNT); }

void createHudFont(GeHudText* text) {
    text->listBase = glGenLists(GLYPH_COUNT);
    compileHudGlyphs(text->listBase);
}

void GeHudText::render() {
    if (!shown || text == nullptr) return;
    // The window position fixes the colour of the bitmaps that follow, so the
    // colour comes first.
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // The fractions are of the picture, whose size the settings hold; window
    // positions ignore the viewport, so its corner is added: a full-screen
    // picture is centred between bands, and the text keeps its place in it.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto px = static_cast<GLint>(x * static_cast<float>(settings.width) + 0.5f);
    const auto py = static_cast<GLint>(y * static_cast<float>(settings.height) + 0.5f);
    glWindowPos2i(viewport[0] + px, viewport[1] + py);
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase - FIRST_CHARACTER);
    glCallLists(static_cast<GLsizei>(strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

void GeHudText::update() {
    if (framesLeft > 0) {
        if (framesLeft < FADE_STEPS) alpha -= FADE_PER_STEP;
        --framesLeft;
    } else if (framesLeft == 0) {
        shown = 0;
    }
}

void GeHudText::showMessage(const char* message) {
    if (messageText == nullptr) return;
    messageText->text = message;
    messageText->alpha = SHOWN_ALPHA;
    messageText->framesLeft = MESSAGE_STEPS;
    messageText->shown = 1;
}
