// Loads "config.ini" from the working directory as the game's start-up does,
// then prints the settings it gave, so that config_write_faults.sh can make
// the writing of the default file fail at every step (strace) without starting
// the whole game.

#include <cstdio>

#include "app/config_file.h"

int main() {
    Settings record{};
    const bool read = loadConfig(&record);
    printf("settings: read=%d flags=0x%x mipmapMode=%u renderMode=%u width=%u height=%u depth=%u frequency=%u\n",
           read ? 1 : 0, record.flags, static_cast<unsigned>(record.mipmapMode),
           static_cast<unsigned>(record.renderMode), record.width, record.height, record.depth, record.frequency);
    return 0;
}
