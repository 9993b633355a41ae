#pragma once
// The display and rendering options of one run: the record the start-up fills
// from "config.ini" (app/config_file.h) and the function keys and the window's
// size callback change while the game runs. Everything that draws reads
// `settings` each time it acts, so a change takes effect at its next use.
// Main thread only.

#include <cstdint>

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
