// The line "config.ini" loading prints for a value it cannot use, one key per
// row: the value text found, the setting it leaves, and the line (or none).
// A missing key and a number with letters after it say nothing.

#include <string>

#include "app/config_file.h"
#include "printed_output.h"
#include "temp_dir.h"

namespace {

struct LineCase {
    const char* name;
    const char* key;
    const char* value;                     // the text after "key="; null: no line names the key
    uint32_t (*setting)(const Settings&);  // the field, or the key's flag bit
    uint32_t expected;
    const char* printed;                   // everything loading prints
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

uint32_t mipmapMode(const Settings& s) { return s.mipmapMode; }
uint32_t renderMode(const Settings& s) { return s.renderMode; }
uint32_t width(const Settings& s) { return s.width; }
uint32_t height(const Settings& s) { return s.height; }
uint32_t depth(const Settings& s) { return s.depth; }
uint32_t frequency(const Settings& s) { return s.frequency; }
uint32_t alphaBlending(const Settings& s) { return s.flags & FLAG_ALPHA_BLENDING; }
uint32_t customShader(const Settings& s) { return s.flags & FLAG_CUSTOM_SHADER; }

const LineCase LINE_CASES[] = {
    // Numbers outside the range keep the default.
    {"NegativeWidth", "width", "-800", width, 1024, "config.ini: width=-800 is outside 50 to 1680; using 1024\n"},
    {"ZeroWidth", "width", "0", width, 1024, "config.ini: width=0 is outside 50 to 1680; using 1024\n"},
    {"ZeroHeight", "height", "0", height, 768, "config.ini: height=0 is outside 50 to 1200; using 768\n"},
    {"MipmapModeThree", "mipmapMode", "3", mipmapMode, 2, "config.ini: mipmapMode=3 is outside 0 to 2; using 2\n"},
    {"SpacesAroundTheValueLeftOut", "width", "  -800  ", width, 1024,
     "config.ini: width=-800 is outside 50 to 1680; using 1024\n"},
    // The line shows the number read where the text says something else.
    {"HexadecimalReadsAsZero", "depth", "0x20", depth, 32,
     "config.ini: depth=0x20 (read as 0) is outside 8 to 32; using 32\n"},
    {"BeyondIntRangeClamped", "frequency", "99999999999", frequency, 60,
     "config.ini: frequency=99999999999 (read as 2147483647) is outside 5 to 200; using 60\n"},
    {"LettersAfterAnOutsideNumber", "width", "-800px", width, 1024,
     "config.ini: width=-800px (read as -800) is outside 50 to 1680; using 1024\n"},
    // No number: it reads as 0, which the two modes take and the others refuse.
    {"LettersWidth", "width", "abc", width, 1024, "config.ini: width=abc is not a number; using 1024\n"},
    {"NothingAfterEquals", "width", "", width, 1024, "config.ini: width= is not a number; using 1024\n"},
    {"SignWithoutDigits", "height", " - ", height, 768, "config.ini: height=- is not a number; using 768\n"},
    {"LettersMipmapMode", "mipmapMode", "abc", mipmapMode, 0, "config.ini: mipmapMode=abc is not a number; using 0\n"},
    {"LettersRenderMode", "renderMode", "fast", renderMode, 0, "config.ini: renderMode=fast is not a number; using 0\n"},
    {"ControlCharactersShownAsQuestionMarks", "width", "\x1b[2J\r", width, 1024,
     "config.ini: width=?[2J is not a number; using 1024\n"},
    // Numbers in range, however written, say nothing.
    {"LettersAfterDigits", "width", "800px", width, 800, ""},
    {"PlusSign", "width", "+800", width, 800, ""},
    {"SpacesAroundANumber", "width", " 800 ", width, 800, ""},
    {"RenderModeSeven", "renderMode", "7", renderMode, 7, ""},
    // A missing key reads as 0 without a word.
    {"MissingMipmapMode", "mipmapMode", nullptr, mipmapMode, 0, ""},
    {"MissingRenderMode", "renderMode", nullptr, renderMode, 0, ""},
    {"MissingWidth", "width", nullptr, width, 1024, ""},
    // Any number is a flag value; only text without one gets a line.
    {"FlagWithoutNumber", "Transparency", "yes", alphaBlending, 0,
     "config.ini: Transparency=yes is not a number; using 0\n"},
    {"FlagWithNothing", "usingShader", "", customShader, 0, "config.ini: usingShader= is not a number; using 0\n"},
    {"FlagNegative", "Transparency", "-5", alphaBlending, 0, ""},
    {"FlagZero", "Transparency", "0", alphaBlending, 0, ""},
    {"FlagLarge", "Transparency", "99999999999", alphaBlending, FLAG_ALPHA_BLENDING, ""},
    {"FlagLettersAfterDigits", "usingShader", "1st", customShader, FLAG_CUSTOM_SHADER, ""},
    {"FlagMissing", "usingShader", nullptr, customShader, 0, ""},
};

class SettingsLines : public InTempDir, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SettingsLines, ABadValueIsNamedOnceAndTheSettingFallsBack) {
    const LineCase& c = GetParam();
    // A file without the key still exists, so it is read, not written.
    writeFile("config.ini", c.value != nullptr ? std::string(c.key) + "=" + c.value + "\n" : ";nothing here\n");
    Settings record{};
    bool read = false;
    const std::string printed = printedBy([&] { read = loadConfig(&record); });
    ASSERT_TRUE(read);
    EXPECT_EQ(c.setting(record), c.expected);
    EXPECT_EQ(printed, c.printed);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsLines, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class SettingsDefaultLines : public InTempDir {};

// The default file a first run writes holds no value that gets a line.
TEST_F(SettingsDefaultLines, TheDefaultFileReadsBackWithoutALine) {
    Settings record{};
    EXPECT_EQ(printedBy([&] { loadConfig(&record); }), "");
    EXPECT_EQ(printedBy([&] { loadConfig(&record); }), "");
    EXPECT_EQ(record.flags, DEFAULT_FLAGS);
}

}  // namespace
