#include "engine/hud_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H   // FT_GlyphSlot_Embolden, for a machine without any bold face

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_CHARACTER = 32;
constexpr int CHARACTER_COUNT = 96;
constexpr int CHARACTER_HEIGHT = 24;   // pixels per em, like a Windows font height of -24

struct FontFile {
    std::string path;   // empty when nothing matched
    int index = 0;      // face within the file
    bool bold = false;  // the matched face is bold or heavier
};

// Asks fontconfig for "Arial Black", then any sans-serif, preferring bold.
// A fresh configuration each time, so the lookup reads the machine's fonts as
// they are now and leaves no fontconfig state behind.
FontFile findFontFile() {
    FontFile found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial Black"));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            found.path = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
            int weight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            found.bold = weight >= FC_WEIGHT_BOLD;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

// One line per run: four texts without a font are one problem.
void reportNoFont(const std::string& reason) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    printf("HUD font: %s; the HUD texts are not drawn\n", reason.c_str());
}

// The glyph in the slot as a 1-bit bitmap, rows bottom to top, each row
// packed to whole bytes, most significant bit first: what glBitmap reads with
// an unpack alignment of 1.
std::vector<GLubyte> bottomUpRows(const FT_Bitmap& bitmap) {
    const unsigned bytesPerRow = (bitmap.width + 7) / 8;
    std::vector<GLubyte> rows(static_cast<size_t>(bytesPerRow) * bitmap.rows);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        GLubyte* target = rows.data() + static_cast<size_t>(bitmap.rows - 1 - r) * bytesPerRow;
        for (unsigned b = 0; b < bytesPerRow; ++b) target[b] = source[b];
    }
    return rows;
}

// Renders the character into the face's slot as a monochrome bitmap.
bool renderCharacter(FT_Face face, int character, bool embolden) {
    if (FT_Load_Char(face, character, FT_LOAD_TARGET_MONO) != 0) return false;
    if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
        return false;
    }
    return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
}

void compileGlyphs(FT_Face face, GLuint listBase, bool embolden) {
    // The bitmaps are copied into the lists when they are compiled, with
    // these unpack settings; the caller's settings come back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (int i = 0; i < CHARACTER_COUNT; ++i) {
        const int character = FIRST_CHARACTER + i;
        glNewList(listBase + i, GL_COMPILE);
        if (renderCharacter(face, character, embolden)) {
            const FT_GlyphSlot glyph = face->glyph;
            const std::vector<GLubyte> rows = bottomUpRows(glyph->bitmap);
            const auto height = static_cast<GLsizei>(glyph->bitmap.rows);
            // The bitmap's lower left corner lies bitmap_left right of the pen
            // and bitmap_top - rows above the baseline.
            glBitmap(static_cast<GLsizei>(glyph->bitmap.width), height,
                     static_cast<GLfloat>(-glyph->bitmap_left),
                     static_cast<GLfloat>(height - glyph->bitmap_top),
                     static_cast<GLfloat>(glyph->advance.x) / 64.0f, 0.0f,
                     rows.empty() ? nullptr : rows.data());
        }
        glEndList();
    }
    glPopClientAttrib();
}

}  // namespace

bool compileHudGlyphs(GLuint listBase) {
    const FontFile font = findFontFile();
    if (font.path.empty()) {
        reportNoFont("no font for \"Arial Black\" or a bold sans-serif face was found");
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        reportNoFont("FreeType could not start");
        return false;
    }
    bool compiled = false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.path.c_str(), font.index, &face) != 0) {
        reportNoFont("cannot read the font file " + font.path);
    } else if (FT_Set_Pixel_Sizes(face, 0, CHARACTER_HEIGHT) != 0) {
        reportNoFont("the font " + font.path + " has no 24-pixel size");
    } else {
        // Without a bold face on the machine the regular one is thickened.
        compileGlyphs(face, listBase, !font.bold);
        compiled = true;
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return compiled;
}
