#pragma once
// One line of HUD text: white, with the text's own alpha, at a fixed place of
// the picture given as fractions of its size (the settings' width and height)
// from the lower left corner of the viewport. The text draws whatever the
// string it points to holds at draw time (the string is not owned and may be
// rewritten in place). Each text builds its own 96 glyph display lists. The
// message text alone times out: after showMessage it stays for 31 physics
// steps, fades over the next 39 and hides at the 71st. Main thread only,
// with the game's OpenGL context current.

#include <cstdint>

#include "engine/ge_node.h"

class GeHudText final : public GeNode {
public:
    // Needs the game window and its current OpenGL context.
    GeHudText(const char* text, uint8_t shown, float x, float y);
    ~GeHudText();
    GeHudText(const GeHudText&) = delete;
    GeHudText& operator=(const GeHudText&) = delete;

    void render() override;
    // Counts the message timeline down, once per physics step.
    void update() override;

    // Shows message on `messageText`, at full alpha and full time at once.
    // The message must outlive its showing.
    static void showMessage(const char* message);

    uint32_t listBase;     // first of the 96 glyph lists, characters 32 to 127
    float x;               // start of the text, fraction of the picture width from the viewport's left
    float y;               // baseline, fraction of the picture height from the viewport's bottom
    uint8_t shown;         // drawn only while set, whatever GeNode::visible says
    float alpha;           // of the white text colour; may fall below zero while fading
    const char* text;      // not owned; null draws nothing
    int32_t framesLeft;    // physics steps until the text hides itself; -1 never
};

// Builds the text's glyph display lists; used by the constructor.
void createHudFont(GeHudText* text);

// The text the function keys' messages go to; set by the start-up.
extern GeHudText* messageText;
