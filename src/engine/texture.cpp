#include "engine/texture.h"

#include <GL/glew.h>
#include <GL/glu.h>   // gluBuild2DMipmaps

#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/settings.h"
#include "platform/file/regular_file.h"
#include "platform/tga/targa.h"

TextureCache textureCache;

namespace {

// Paths whose file did not load. A level may name one texture on many
// meshes; the file is tried, and its failure printed, once.
std::set<std::string> failedPaths;

// The minification filter for a mipmap mode and the bilinear flag. Mode 0
// samples the base level only; 2 blends between levels; anything else picks
// the nearest level.
GLint minificationFilter(int mipmapMode, bool bilinear) {
    switch (mipmapMode) {
        case 0: return bilinear ? GL_LINEAR : GL_NEAREST;
        case 2: return bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return bilinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
}

uint8_t bilinearSetting() { return (settings.flags & FLAG_BILINEAR) ? 1 : 0; }

void releaseImage(targa::Image* image) {
    free(image->imageId);
    free(image->colorMap);
    free(image->pixels);
    image->imageId = image->colorMap = image->pixels = nullptr;
}

}  // namespace

Texture::Texture(const char* path) {
    glName = 0;
    targa::Image image;
    int error = targa::ERR_OPEN;
    // Only a regular file is read. Anything else in its place counts as a
    // file that cannot be opened: a FIFO (which a plain fopen would wait on
    // for good), a device, or the folder "textures/" itself, which a material
    // that names no file asks for.
    if (FILE* file = openRegularFile(path)) {
        error = targa::readImage(file, &image);
        fclose(file);
    }
    width = height = 0;
    loaded = 0;
    bilinear = bilinearSetting();
    mipmapMode = settings.mipmapMode;

    if (error == targa::OK) {
        // OpenGL wants the bottom row first, each row left to right.
        if (image.descriptor & targa::DESC_RIGHT_TO_LEFT) targa::flipHorizontal(&image);
        if (image.descriptor & targa::DESC_TOP_TO_BOTTOM) targa::flipVertical(&image);
        // The upload reads three bytes per pixel, so an image that cannot be
        // converted (a colour index outside its map) must not reach it.
        error = targa::convertToBgr24(&image);
        if (error != targa::OK) releaseImage(&image);
    }
    if (error != targa::OK) {
        printf("Unable to load Texture %s: %s\n", path, targa::errorText(error));
        return;
    }

    width = image.width;
    height = image.height;
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(minificationFilter(mipmapMode, bilinear)));
    // Every level is built up front whatever the mipmap mode, so a later mode
    // change only needs a new filter. Rows are tightly packed: this relies on
    // the byte-aligned unpacking set up once the context exists.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, image.pixels);
    releaseImage(&image);
    loaded = 1;
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, glName);
    const uint8_t currentBilinear = bilinearSetting();
    const int32_t currentMode = settings.mipmapMode;
    if (currentBilinear != bilinear || currentMode != mipmapMode) {
        bilinear = currentBilinear;
        mipmapMode = currentMode;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(minificationFilter(mipmapMode, bilinear)));
    }
}

Texture* getTexture(const char* path) {
    const std::string key(path);
    auto found = textureCache.find(key);
    if (found != textureCache.end()) return found->second;
    if (failedPaths.count(key) != 0) return nullptr;
    auto* texture = new Texture(path);
    if (!texture->loaded) {
        delete texture;
        failedPaths.insert(key);
        return nullptr;
    }
    textureCache.emplace(key, texture);
    return texture;
}

void releaseTextures() {
    for (auto& entry : textureCache) delete entry.second;
    textureCache.clear();
    failedPaths.clear();
}
