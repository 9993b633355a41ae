#pragma once
// The HUD texts the start-up creates over the text buffers of the main loop;
// the message text lives with the HUD text class, whose messages go to it.

#include "engine/ge_hud_text.h"

extern GeHudText* fpsText;
extern GeHudText* clockText;
extern GeHudText* itemsText;

// Creates the four HUD texts over their buffers and appends them to `hud`, in
// the order message, frame rate, clock, items.
void createHudTexts();

// Deletes the texts the shutdown names, while the context still exists.
void deleteHudTexts();
