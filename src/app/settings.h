#pragma once
// The display and rendering options of one run, read once from "config.ini" in
// the working directory (written with the defaults when missing). Everything
// that draws reads `settings` each time it acts, so run-time changes made by the
// function keys and by window resizes take effect at the next use. Nothing is
// ever written back to the file.
//
// The file format has quirks that are part of it: keys are case-sensitive, a key
// also matches the start of a longer word, only a ';' in the first column starts
// a comment, and lines are read in pieces of at most 127 characters.

#include <cstdint>
#include <cstdio>

enum SettingsFlag : uint32_t {
    FLAG_FULLSCREEN         = 0x1,
    FLAG_SHOW_FPS           = 0x2,
    FLAG_WIREFRAME          = 0x4,
    FLAG_BILINEAR           = 0x8,
    FLAG_FRUSTUM_CULLING    = 0x10,
    FLAG_ALPHA_BLENDING     = 0x20,
    FLAG_SHOW_BOUNDING      = 0x40,   // stored, read by nothing
    FLAG_DISPLAY_LISTS      = 0x80,   // run time only (F7), never in the file
    FLAG_CUSTOM_SHADER      = 0x100,
    FLAG_VOLUME_SHADOWS     = 0x200,
};

struct Settings {
    uint32_t flags;
    uint8_t mipmapMode;   // 0 off, 1 nearest mipmap level, 2 linear between levels
    uint8_t renderMode;   // draw path: 0 immediate, 1 vertex arrays, 2 VBO, else immediate
    uint32_t width;
    uint32_t height;
    float aspect;         // configured width / height; every resize is bent back to it
    uint32_t depth;       // stored, no further effect
    uint32_t frequency;   // stored, no further effect
    int32_t halfWidth;    // pointer centre; written only by the window's size callback
    int32_t halfHeight;
};

extern Settings settings;

constexpr uint32_t DEFAULT_FLAGS = 0x328;
constexpr const char* CONFIG_FILE_NAME = "config.ini";

// Stores the defaults, then reads "config.ini". Returns false when the file
// cannot be opened or is not a regular file (a FIFO, a device, a directory);
// the defaults then stay and the default file is written when none exists.
bool loadConfig(Settings* record);

// Reads the settings from an open file over the record, which holds the
// defaults: the value keys within their ranges, the flag keys, the aspect.
// Leaves the file rewound and open.
void readConfig(FILE* file, Settings* record);

// Creates "config.ini" from the record when no file of that name exists yet.
void writeDefaultConfig(Settings* record);

// The key's value parsed as a base-10 int (0 when the key is missing or holds
// no number; clamped to the int range). Rewinds the file.
int readConfigInt(FILE* file, const char* key);

// Copies the text after the '=' of the key's first matching line (newline
// included) into value, a buffer of 128 bytes; leaves it untouched when no line
// matches. Always rewinds the file.
void findConfigValue(FILE* file, char* value, const char* key);
