#pragma once
// Textures and the texture cache. Every texture is a TGA file, loaded once per
// path into a mipmapped OpenGL texture and kept in `textureCache` until
// `releaseTextures` at shutdown; meshes hold non-owning pointers to them.
// Binding re-applies the minification filter whenever the texture-quality
// settings changed since the texture last saw them, so switching filters never
// reloads anything. Main thread only, with the OpenGL context current.

#include <cstdint>
#include <map>
#include <string>

struct Texture {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t glName = 0;      // OpenGL texture name; 0 until the texture is created
    uint8_t loaded = 0;       // 1 once the image is uploaded
    uint8_t bilinear = 0;     // settings flag 0x8 the minification filter was last set for
    int32_t mipmapMode = 0;   // settings mipmap mode the minification filter was last set for

    // Loads the TGA file at path; afterwards `loaded` says whether it worked. A
    // failure prints "Unable to load Texture <path>: <reason>". Use getTexture.
    explicit Texture(const char* path);

    // Binds the texture to GL_TEXTURE_2D and brings its minification filter up
    // to date with the settings.
    void bind();
};

// Path (byte by byte, case-sensitive) to texture. Holds only loaded textures,
// which it owns: releaseTextures deletes them.
using TextureCache = std::map<std::string, Texture*>;
extern TextureCache textureCache;

// The cached texture for path, loading it on the first request; null when the
// file does not load. A failed path is remembered too: later requests give
// null at once, without opening the file again or printing its line again.
Texture* getTexture(const char* path);

// Deletes every cached texture, in path order, and empties the cache; the
// failed paths are forgotten. Their OpenGL names are left to the context,
// which closes soon after.
void releaseTextures();
