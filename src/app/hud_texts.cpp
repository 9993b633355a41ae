#include "app/hud_texts.h"

#include "app/game_clock.h"
#include "engine/settings.h"
#include "game/item_targets.h"

GeHudText* fpsText = nullptr;
GeHudText* clockText = nullptr;
GeHudText* itemsText = nullptr;

void createHudTexts() {
    // Positions are fractions of the picture from its lower left corner.
    fpsText = new GeHudText(fpsString, (settings.flags & FLAG_SHOW_FPS) ? 1 : 0, 0.02f, 0.83f);
    clockText = new GeHudText(clockString, 1, 0.02f, 0.97f);
    itemsText = new GeHudText(itemsString, 1, 0.02f, 0.90f);
    messageText = new GeHudText("", 0, 0.02f, 0.02f);
    hud.push_back(messageText);
    hud.push_back(fpsText);
    hud.push_back(clockText);
    hud.push_back(itemsText);
}

void deleteHudTexts() {
    // The clock and items texts live until the process ends.
    delete messageText;
    messageText = nullptr;
    delete fpsText;
    fpsText = nullptr;
}
