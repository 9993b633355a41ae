/*
 * Tests how loadConfig reads and creates config.ini, and checks writeDefaultConfig,
 * findConfigValue and readConfigInt on their own. When the file is missing, the default text is
 * written and loaded, and the load returns false. An existing readable file is read and never
 * rewritten, and the load returns true. A FIFO, a directory or a link to nothing counts as
 * unreadable: the load returns false, keeps the defaults and leaves the entry as it was. A table
 * of file texts fixes how keys are found and how values are parsed.
 */
#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "default_config.h"
#include "temp_dir.h"

namespace {

class SettingsTest : public InTempDir {};

TEST_F(SettingsTest, MissingFileIsWrittenWithDefaultsAndReadsBackTheSame) {
    Settings record{};
    record.halfWidth = 7;
    // The first load returns false even though it fills the defaults and writes the file. Only the
    // second load, which reads that file, returns true.
    EXPECT_FALSE(loadConfig(&record));
    ASSERT_EQ(defaultConfigText().size(), 344u) << "fixture missing or changed";
    EXPECT_EQ(readFile("config.ini"), defaultConfigText());
    EXPECT_EQ(record.flags, 0x328u);
    EXPECT_EQ(record.halfWidth, 7) << "the pointer centre belongs to the window";

    Settings reread{};
    EXPECT_TRUE(loadConfig(&reread));
    EXPECT_EQ(reread.flags, 0x328u);
    expectDefaults(reread);
    EXPECT_EQ(readFile("config.ini"), defaultConfigText()) << "an existing file is never rewritten";
}

TEST_F(SettingsTest, ExistingFileIsNotOverwritten) {
    writeFile("config.ini", "width=800\n");
    Settings record{};
    // Called directly, so the no-overwrite rule is checked apart from loadConfig.
    writeDefaultConfig(&record);
    EXPECT_EQ(readFile("config.ini"), "width=800\n");
}

// A FIFO has no settings in it and must not make start-up wait for a writer.
TEST_F(SettingsTest, FifoIsTreatedAsUnreadable) {
    ASSERT_EQ(mkfifo("config.ini", 0600), 0);
    Settings record{};
    // Runs on another thread so that an open or read blocked on the FIFO shows as a timeout rather
    // than a hung test.
    auto loading = std::async(std::launch::async, [&record] { return loadConfig(&record); });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Be the writer or reader it waits for, so the test ends.
        const int partner = open("config.ini", O_RDWR | O_NONBLOCK);
        loading.wait();
        close(partner);
        FAIL() << "loadConfig waited on the FIFO";
    }
    EXPECT_FALSE(loading.get());
    expectDefaults(record);
    struct stat status;
    // lstat checks the entry itself rather than anything it might lead to.
    ASSERT_EQ(lstat("config.ini", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
}

TEST_F(SettingsTest, DirectoryIsTreatedAsUnreadable) {
    std::filesystem::create_directory("config.ini");
    Settings record{};
    EXPECT_FALSE(loadConfig(&record));
    expectDefaults(record);
    EXPECT_TRUE(std::filesystem::is_directory("config.ini"));
}

// The defaults are written only where no file of that name exists: never
// through a link that points nowhere yet.
TEST_F(SettingsTest, DanglingLinkIsNotWrittenThrough) {
    // Creating the file through this link would make elsewhere.ini appear, so its absence
    // afterwards shows that nothing was written through it.
    ASSERT_EQ(symlink("elsewhere.ini", "config.ini"), 0);
    Settings record{};
    EXPECT_FALSE(loadConfig(&record));
    expectDefaults(record);
    EXPECT_FALSE(std::filesystem::exists("elsewhere.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink("config.ini"));
}

// The rows show the key-matching rules. The key must start the line or follow a space, only its
// first appearance in a line counts, and the first line that has it wins. Lines are read in
// 127-character pieces: 127 'a's leave width=800 whole for the next piece, while 125 spaces plus
// "wi" fill the first piece and leave "dth=800", which matches nothing.
struct ConfigCase {
    const char* name;
    std::string text;
    int mipmapMode;
    int renderMode;
    unsigned width;
    unsigned height;
    uint32_t flags;
};

// Every key the file leaves out reads as 0: the two modes become 0, the other
// values keep their defaults, and the flags are off.
const ConfigCase CONFIG_CASES[] = {
    {"EmptyFile", "", 0, 0, 1024, 768, 0},
    {"ModesInRange", "mipmapMode=1\nrenderMode=2\n", 1, 2, 1024, 768, 0},
    {"MipmapOutOfRangeKeepsDefault", "mipmapMode=3\n", 2, 0, 1024, 768, 0},
    {"RenderModeUpTo255Taken", "mipmapMode=0\nrenderMode=7\n", 0, 7, 1024, 768, 0},
    {"RenderMode256KeepsDefault", "renderMode=256\n", 0, 0, 1024, 768, 0},
    {"WidthLimitsTaken", "width=1680\nheight=50\n", 0, 0, 1680, 50, 0},
    {"WidthTooLarge", "width=1681\nheight=1201\n", 0, 0, 1024, 768, 0},
    {"WidthTooSmall", "width=49\n", 0, 0, 1024, 768, 0},
    {"NegativeWidth", "width=-800\n", 0, 0, 1024, 768, 0},
    {"BeyondIntRange", "width=99999999999\n", 0, 0, 1024, 768, 0},
    {"SpacesAroundEquals", "width = 800\nheight\t=\t600\n", 0, 0, 800, 600, 0},
    {"LettersAfterDigitsIgnored", "width=800px\n", 0, 0, 800, 768, 0},
    {"HexadecimalReadsAsZero", "width=0x320\n", 0, 0, 1024, 768, 0},
    {"NoNumberReadsAsZero", "mipmapMode=abc\nwidth=\n", 0, 0, 1024, 768, 0},
    {"NoEqualsSignSkipsLine", "width 800\nwidth=640\n", 0, 0, 640, 768, 0},
    {"KeysAreCaseSensitive", "transparency=1\nWIDTH=800\n", 0, 0, 1024, 768, 0},
    {"CommentInFirstColumn", ";width=800\n", 0, 0, 1024, 768, 0},
    {"KeyAfterLeadingSpace", "  width=800\n", 0, 0, 800, 768, 0},
    {"SemicolonNotInFirstColumnGluesTheKey", " ;width=800\n", 0, 0, 1024, 768, 0},
    {"KeyMatchesStartOfLongerWord", "widthOfScreen=800\n", 0, 0, 800, 768, 0},
    {"FirstMatchingLineWins", "width=800\nwidth=900\n", 0, 0, 800, 768, 0},
    {"KeyAfterAnotherWordAndSpace", "screen width=800\n", 0, 0, 800, 768, 0},
    {"KeyGluedToAnotherWord", "screenwidth=800\n", 0, 0, 1024, 768, 0},
    {"FirstOccurrenceDecides", "mywidth width=800\n", 0, 0, 1024, 768, 0},
    {"FlagValues", "fullscreen=-1\nshowFps=2\nwireFrame=0\nTransparency=1\n", 0, 0, 1024, 768, 0x22},
    {"AllFlagKeys",
     "fullscreen=1\nshowFps=1\nwireFrame=1\ntexturequalityHigh=1\nviewfrustumCulling=1\n"
     "Transparency=1\nshowBounding=1\nusingShader=1\nshowVolumeShadows=1\n",
     0, 0, 1024, 768, 0x37F},
    // 127 characters fill the first piece; the rest is tested as a line of its own.
    {"LongLineReadInPieces", std::string(127, 'a') + "width=800\n", 0, 0, 800, 768, 0},
    {"LongLineKeySplitByPieces", std::string(125, ' ') + "width=800\n", 0, 0, 1024, 768, 0},
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class ConfigFileCase : public SettingsTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFileCase, LoadsAsExpected) {
    const ConfigCase& c = GetParam();
    writeFile("config.ini", c.text);
    Settings record{};
    ASSERT_TRUE(loadConfig(&record));
    EXPECT_EQ(record.mipmapMode, c.mipmapMode);
    EXPECT_EQ(record.renderMode, c.renderMode);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.flags, c.flags);
    // The aspect follows whatever width and height the load kept, defaults included: 1024 over 768
    // for most rows, and 800 over 600 for SpacesAroundEquals.
    EXPECT_EQ(record.aspect, static_cast<float>(c.width) / static_cast<float>(c.height));
    EXPECT_EQ(readFile("config.ini"), c.text) << "the file is read, never written";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileCase, ::testing::ValuesIn(CONFIG_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, SquareSizeGivesAspectOne) {
    writeFile("config.ini", "width=800\nheight=800\n");
    Settings record{};
    ASSERT_TRUE(loadConfig(&record));
    EXPECT_EQ(record.aspect, 1.0f);
}

TEST_F(SettingsTest, FindConfigValueCopiesRestOfLineAndRewinds) {
    writeFile("config.ini", "; width=1\nheight = 12 px\nwidth=34\n");
    FILE* file = fopen("config.ini", "r");
    ASSERT_NE(file, nullptr);
    char value[128] = "untouched";
    // findConfigValue copies everything after the equals sign up to and including the newline,
    // keeping spaces and trailing text. It then rewinds the file, so the next lookup scans from
    // the top. The commented "; width=1" line is passed over.
    findConfigValue(file, value, "height");
    EXPECT_STREQ(value, " 12 px\n");
    EXPECT_EQ(ftell(file), 0);
    findConfigValue(file, value, "width");
    EXPECT_STREQ(value, "34\n");
    strcpy(value, "untouched");
    // A key that is absent leaves the buffer as it was.
    findConfigValue(file, value, "depth");
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(ftell(file), 0);
    // readConfigInt answers 0 for a missing key.
    EXPECT_EQ(readConfigInt(file, "depth"), 0);
    fclose(file);
}

TEST_F(SettingsTest, ReadConfigIntClampsToIntRange) {
    // Values beyond the int range clamp to INT_MAX or INT_MIN, and a leading plus sign is
    // accepted.
    writeFile("config.ini", "big=99999999999999999999\nsmall=-99999999999\nsigned=+17\n");
    FILE* file = fopen("config.ini", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readConfigInt(file, "big"), INT_MAX);
    EXPECT_EQ(readConfigInt(file, "small"), INT_MIN);
    EXPECT_EQ(readConfigInt(file, "signed"), 17);
    fclose(file);
}

}  // namespace
