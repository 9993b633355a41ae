// Textures in a real OpenGL context (the test program's window; Xvfb and Mesa
// under ./test), with the game's fixed OpenGL state: filters by the settings,
// orientation of what is drawn, the upload of odd-width rows, the cache.

#include <gtest/gtest.h>
#include <sys/stat.h>   // mkfifo
#include <unistd.h>

#include <GL/glew.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/gl_state.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "fifo_watchdog.h"
#include "gl_test.h"
#include "tga_writer.h"

namespace {

constexpr int VIEW_SIZE = 64;

class TextureTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        // As the game's start-up does once the context exists.
        setFixedGlState();
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/kuvo-texture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        std::filesystem::create_directory("textures");
    }
    void TearDown() override {
        releaseTextures();
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        GlTest::TearDown();
    }

    static GLint boundParameter(GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    // Loads a 2 x 2 test file written at path.
    static Texture* load(const std::string& path, const TgaFile& file) {
        EXPECT_TRUE(writeBytes(path, encodeTga(file)));
        return getTexture(path.c_str());
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

// The 2 x 2 picture, as seen: top-left red, top-right green, bottom-left blue,
// bottom-right white. Pure colours survive 5-5-5 exactly.
constexpr Rgb PICTURE[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};

// The picture stored the way a descriptor says, as depth-bit true colour.
TgaFile pictureFile(uint8_t imageType, uint8_t depth, uint8_t descriptor) {
    TgaFile file;
    file.imageType = imageType;
    file.width = 2;
    file.height = 2;
    file.pixelDepth = depth;
    file.descriptor = descriptor;
    for (int row = 0; row < 2; ++row) {
        const int y = (descriptor & 0x20) ? row : 1 - row;
        for (int column = 0; column < 2; ++column) {
            const int x = (descriptor & 0x10) ? 1 - column : column;
            const Rgb c = PICTURE[y][x];
            if (depth == 16) {
                const unsigned pixel = (unsigned(c.r >> 3) << 10) | (unsigned(c.g >> 3) << 5) | unsigned(c.b >> 3);
                file.pixels.insert(file.pixels.end(), {uint8_t(pixel), uint8_t(pixel >> 8)});
            } else {
                file.pixels.insert(file.pixels.end(), {c.b, c.g, c.r});
                if (depth == 32) file.pixels.push_back(0);   // fully transparent: must not matter
            }
        }
    }
    return file;
}

GLint expectedFilter(int mipmapMode, bool bilinear) {
    if (mipmapMode == 0) return bilinear ? GL_LINEAR : GL_NEAREST;
    if (mipmapMode == 2) return bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return bilinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

void applySettings(int mipmapMode, bool bilinear) {
    settings.mipmapMode = uint8_t(mipmapMode);
    settings.flags = bilinear ? (settings.flags | FLAG_BILINEAR) : (settings.flags & ~FLAG_BILINEAR);
}

constexpr int MIPMAP_MODES[] = {0, 1, 2, 3, 255};

TEST_F(TextureTest, LoadSetsTheFilterOfTheSettingsAndLeavesMagnificationLinear) {
    int count = 0;
    for (int mode : MIPMAP_MODES) {
        for (bool bilinear : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", bilinear " << bilinear);
            applySettings(mode, bilinear);
            Texture* texture = load("textures/t" + std::to_string(count++) + ".tga", pictureFile(2, 24, 0));
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->width, 2);
            EXPECT_EQ(texture->height, 2);
            EXPECT_EQ(texture->loaded, 1);
            EXPECT_EQ(texture->mipmapMode, mode);
            EXPECT_EQ(texture->bilinear, bilinear ? 1 : 0);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(GLuint(bound), texture->glName) << "a new texture is left bound";
            EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), expectedFilter(mode, bilinear));
            EXPECT_EQ(boundParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
            EXPECT_EQ(boundParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
            EXPECT_EQ(boundParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        }
    }
}

TEST_F(TextureTest, BindAppliesTheFilterOfEverySettingsCombination) {
    applySettings(2, true);
    Texture* texture = load("textures/a.tga", pictureFile(2, 24, 0));
    ASSERT_NE(texture, nullptr);
    for (int mode : MIPMAP_MODES) {
        for (bool bilinear : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", bilinear " << bilinear);
            applySettings(mode, bilinear);
            glBindTexture(GL_TEXTURE_2D, 0);
            texture->bind();
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(GLuint(bound), texture->glName);
            EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), expectedFilter(mode, bilinear));
            EXPECT_EQ(boundParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
            EXPECT_EQ(texture->mipmapMode, mode);
            EXPECT_EQ(texture->bilinear, bilinear ? 1 : 0);
        }
    }
}

TEST_F(TextureTest, OnlyBoundTexturesFollowSettingChanges) {
    applySettings(2, true);
    Texture* drawn = load("textures/drawn.tga", pictureFile(2, 24, 0));
    Texture* idle = load("textures/idle.tga", pictureFile(2, 24, 0));
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(idle, nullptr);

    // F5 three times, drawing only one of the textures in between.
    const GLint seen[] = {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    for (GLint filter : seen) {
        settings.mipmapMode = uint8_t((settings.mipmapMode + 1) % 3);
        drawn->bind();
        EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), filter);
        glBindTexture(GL_TEXTURE_2D, idle->glName);
        EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    }
    // F4 without drawing: nothing changes until the next bind.
    applySettings(2, false);
    glBindTexture(GL_TEXTURE_2D, drawn->glName);
    EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(drawn->bilinear, 1);
    idle->bind();
    EXPECT_EQ(boundParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
}

// Draws the texture over a 2 x 2 pixel viewport of an offscreen target, (0, 0)
// texture coordinates at the bottom left, and reads the four pixels back. Each
// pixel centre falls on a texel centre, so even linear filtering gives the
// texel's own colour.
void drawAndRead(Texture* texture, Rgb seen[2][2]) {
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, VIEW_SIZE, VIEW_SIZE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    glViewport(0, 0, 2, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    texture->bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glFinish();

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            uint8_t rgba[4] = {};
            glReadPixels(x, 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);   // rows count from the bottom
            seen[y][x] = Rgb{rgba[0], rgba[1], rgba[2]};
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TextureTest, EveryStorageOrderIsDrawnTheSameWayUp) {
    struct Case {
        const char* name;
        uint8_t imageType, depth, descriptor;
    } cases[] = {
        {"24-bit bottom to top", 2, 24, 0x00},
        {"24-bit top to bottom", 2, 24, 0x20},
        {"24-bit right to left", 2, 24, 0x10},
        {"24-bit top to bottom, right to left", 2, 24, 0x30},
        {"32-bit RLE top to bottom, transparent", 10, 32, 0x28},
        {"16-bit bottom to top", 2, 16, 0x00},
    };
    applySettings(0, false);   // nearest, no mipmaps: exact colours
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* texture = load(std::string("textures/") + c.name + ".tga", pictureFile(c.imageType, c.depth, c.descriptor));
        ASSERT_NE(texture, nullptr);
        Rgb seen[2][2];
        drawAndRead(texture, seen);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) EXPECT_EQ(seen[y][x], PICTURE[y][x]) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(TextureTest, GreyBecomesGreyRgb) {
    TgaFile file;
    file.imageType = 3;
    file.width = 2;
    file.height = 2;
    file.pixelDepth = 8;
    file.pixels = {10, 100, 200, 255};
    Texture* texture = load("textures/grey.tga", file);
    ASSERT_NE(texture, nullptr);
    uint8_t level0[12] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, level0);
    const uint8_t expected[12] = {10, 10, 10, 100, 100, 100, 200, 200, 200, 255, 255, 255};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(level0[i], expected[i]) << i;
}

// A column one texel wide has rows of three bytes: only the byte-aligned
// unpacking of the game's fixed state uploads it without skewing each row
// into the next. (Mipmapping scales sizes that are no power of two, so the
// odd row length comes from the width of one.)
TEST_F(TextureTest, OddLengthRowsUploadUnskewed) {
    TgaFile file;
    file.imageType = 2;
    file.width = 1;
    file.height = 4;
    file.pixelDepth = 24;
    for (uint8_t i = 0; i < 4; ++i) file.pixels.insert(file.pixels.end(), {uint8_t(10 * i), 100, 200});
    Texture* texture = load("textures/odd.tga", file);
    ASSERT_NE(texture, nullptr);
    uint8_t level0[12] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, level0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(level0[3 * i], 200) << "row " << i;   // red, from the BGR file
        EXPECT_EQ(level0[3 * i + 1], 100) << "row " << i;
        EXPECT_EQ(level0[3 * i + 2], 10 * i) << "row " << i;
    }
}

TEST_F(TextureTest, OnePathLoadsOnceAndLetterCaseMakesAnotherPath) {
    Texture* first = load("textures/crate.tga", pictureFile(2, 24, 0));
    ASSERT_NE(first, nullptr);
    // The file is gone, so a second load would fail: the cache must answer.
    std::filesystem::remove("textures/crate.tga");
    testing::internal::CaptureStdout();
    EXPECT_EQ(getTexture("textures/crate.tga"), first);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Texture* other = load("textures/Crate.tga", pictureFile(2, 24, 0));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_NE(other->glName, first->glName);
    EXPECT_EQ(textureCache.size(), 2u);
    EXPECT_EQ(textureCache.at("textures/crate.tga"), first);
    EXPECT_EQ(textureCache.at("textures/Crate.tga"), other);
}

// A failed path prints its reason once: a later request answers null
// without opening the file again (a file put there in between stays unread)
// and without a second line. Only releaseTextures forgets the failure.
TEST_F(TextureTest, FailedLoadsPrintTheReasonOnceAndAreNotTriedAgain) {
    TgaFile noData = pictureFile(2, 24, 0);
    noData.imageType = 0;
    TgaFile badIndex;
    badIndex.imageType = 1;
    badIndex.colorMapType = 1;
    badIndex.colorMapLength = 2;
    badIndex.colorMapDepth = 24;
    badIndex.colorMap = {0, 0, 255, 0, 255, 0};
    badIndex.width = 2;
    badIndex.height = 1;
    badIndex.pixelDepth = 8;
    badIndex.pixels = {1, 2};   // 2 lies outside the two-entry map
    ASSERT_TRUE(writeBytes("textures/nodata.tga", encodeTga(noData)));
    ASSERT_TRUE(writeBytes("textures/badindex.tga", encodeTga(badIndex)));

    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"textures/missing.tga", "Unable to load Texture textures/missing.tga: error opening file\n"},
        {"textures/nodata.tga", "Unable to load Texture textures/nodata.tga: no image data included\n"},
        {"textures/badindex.tga", "Unable to load Texture textures/badindex.tga: color map index out of range\n"},
        {"textures/", "Unable to load Texture textures/: error opening file\n"},
        {"textures/huge.tga", "Unable to load Texture textures/huge.tga: the image has more than 8192 x 8192 pixels\n"},
    };
    TgaFile huge = pictureFile(2, 24, 0);
    huge.width = huge.height = 16384;  // the header alone: the size check comes first
    huge.pixels.clear();
    ASSERT_TRUE(writeBytes("textures/huge.tga", encodeTga(huge)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(getTexture(c.path), nullptr);
        EXPECT_EQ(getTexture(c.path), nullptr);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    EXPECT_TRUE(textureCache.empty());

    // The missing file appears: this run does not look again, until the
    // failures are forgotten with the cache.
    ASSERT_TRUE(writeBytes("textures/missing.tga", encodeTga(pictureFile(2, 24, 0))));
    testing::internal::CaptureStdout();
    EXPECT_EQ(getTexture("textures/missing.tga"), nullptr);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    releaseTextures();
    EXPECT_NE(getTexture("textures/missing.tga"), nullptr);
    EXPECT_EQ(textureCache.size(), 1u);
}

// Only a regular file is read. A FIFO, a directory or a device in a
// texture's place fails at once as a file that cannot be opened (a plain
// open of the FIFO would wait for a writer for good); a link to a good
// file loads.
TEST_F(TextureTest, AnythingButARegularFileFailsAtOnceAsUnopenable) {
    ASSERT_EQ(mkfifo("textures/fifo.tga", 0600), 0);
    std::filesystem::create_symlink("fifo.tga", "textures/fifolink.tga");
    std::filesystem::create_directory("textures/folder.tga");
    std::filesystem::create_symlink("/dev/zero", "textures/zero.tga");
    for (const char* path : {"textures/fifo.tga", "textures/fifolink.tga", "textures/folder.tga",
                             "textures/zero.tga"}) {
        SCOPED_TRACE(path);
        FifoWatchdog watchdog({"textures/fifo.tga"});
        testing::internal::CaptureStdout();
        EXPECT_EQ(getTexture(path), nullptr);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Unable to load Texture ") + path + ": error opening file\n");
        EXPECT_FALSE(watchdog.fed()) << "the texture waited for a writer";
    }
    EXPECT_TRUE(textureCache.empty());

    ASSERT_TRUE(writeBytes("textures/real.tga", encodeTga(pictureFile(2, 24, 0))));
    std::filesystem::create_symlink("real.tga", "textures/linked.tga");
    Texture* linked = getTexture("textures/linked.tga");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->loaded, 1);
    EXPECT_EQ(linked->width, 2);
}

TEST_F(TextureTest, ReleaseEmptiesTheCache) {
    Texture* a = load("textures/a.tga", pictureFile(2, 24, 0));
    Texture* b = load("textures/b.tga", pictureFile(2, 24, 0x20));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    releaseTextures();
    EXPECT_TRUE(textureCache.empty());
    Texture* again = load("textures/a.tga", pictureFile(2, 24, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textureCache.size(), 1u);
}

}  // namespace
