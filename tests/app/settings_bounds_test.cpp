// Every value key of "config.ini" at both ends of its range and one past
// each end, one key per row, with the line a value outside the range prints;
// and the defaults a run without the file keeps.

#include "app/config_file.h"

#include <string>

#include "printed_output.h"
#include "temp_dir.h"

namespace {

// One key at one value. Exactly one of wide and narrow is set in each row, and the test reads
// whichever one is not null.
struct BoundCase {
    const char* name;
    const char* line;
    uint32_t Settings::*wide;    // the field, when it is 32-bit
    uint8_t Settings::*narrow;   // the field, when it is 8-bit
    // Held as 32-bit so that an 8-bit field, such as renderMode at 255, compares without a cast.
    uint32_t expected;
    const char* printed;         // what loading prints: nothing for a value in range
};

// Lets googletest name a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

// A key the file leaves out reads as 0, so every row names only its own key
// and the other fields are not compared.
const BoundCase BOUND_CASES[] = {
    {"MipmapLowestTaken", "mipmapMode=0\n", nullptr, &Settings::mipmapMode, 0, ""},
    {"MipmapHighestTaken", "mipmapMode=2\n", nullptr, &Settings::mipmapMode, 2, ""},
    {"MipmapBelowKeepsDefault", "mipmapMode=-1\n", nullptr, &Settings::mipmapMode, 2,
     "config.ini: mipmapMode=-1 is outside 0 to 2; using 2\n"},
    {"MipmapAboveKeepsDefault", "mipmapMode=3\n", nullptr, &Settings::mipmapMode, 2,
     "config.ini: mipmapMode=3 is outside 0 to 2; using 2\n"},
    {"RenderModeLowestTaken", "renderMode=0\n", nullptr, &Settings::renderMode, 0, ""},
    {"RenderModeHighestTaken", "renderMode=255\n", nullptr, &Settings::renderMode, 255, ""},
    {"RenderModeBelowKeepsDefault", "renderMode=-1\n", nullptr, &Settings::renderMode, 0,
     "config.ini: renderMode=-1 is outside 0 to 255; using 0\n"},
    {"RenderModeAboveKeepsDefault", "renderMode=256\n", nullptr, &Settings::renderMode, 0,
     "config.ini: renderMode=256 is outside 0 to 255; using 0\n"},
    {"WidthLowestTaken", "width=50\n", &Settings::width, nullptr, 50, ""},
    {"WidthHighestTaken", "width=1680\n", &Settings::width, nullptr, 1680, ""},
    {"WidthBelowKeepsDefault", "width=49\n", &Settings::width, nullptr, 1024,
     "config.ini: width=49 is outside 50 to 1680; using 1024\n"},
    {"WidthAboveKeepsDefault", "width=1681\n", &Settings::width, nullptr, 1024,
     "config.ini: width=1681 is outside 50 to 1680; using 1024\n"},
    {"HeightLowestTaken", "height=50\n", &Settings::height, nullptr, 50, ""},
    {"HeightHighestTaken", "height=1200\n", &Settings::height, nullptr, 1200, ""},
    {"HeightBelowKeepsDefault", "height=49\n", &Settings::height, nullptr, 768,
     "config.ini: height=49 is outside 50 to 1200; using 768\n"},
    {"HeightAboveKeepsDefault", "height=1201\n", &Settings::height, nullptr, 768,
     "config.ini: height=1201 is outside 50 to 1200; using 768\n"},
    {"DepthLowestTaken", "depth=8\n", &Settings::depth, nullptr, 8, ""},
    {"DepthHighestTaken", "depth=32\n", &Settings::depth, nullptr, 32, ""},
    {"DepthBelowKeepsDefault", "depth=7\n", &Settings::depth, nullptr, 32,
     "config.ini: depth=7 is outside 8 to 32; using 32\n"},
    {"DepthAboveKeepsDefault", "depth=33\n", &Settings::depth, nullptr, 32,
     "config.ini: depth=33 is outside 8 to 32; using 32\n"},
    {"FrequencyLowestTaken", "frequency=5\n", &Settings::frequency, nullptr, 5, ""},
    {"FrequencyHighestTaken", "frequency=200\n", &Settings::frequency, nullptr, 200, ""},
    {"FrequencyBelowKeepsDefault", "frequency=4\n", &Settings::frequency, nullptr, 60,
     "config.ini: frequency=4 is outside 5 to 200; using 60\n"},
    {"FrequencyAboveKeepsDefault", "frequency=201\n", &Settings::frequency, nullptr, 60,
     "config.ini: frequency=201 is outside 5 to 200; using 60\n"},
};

// Each row runs as its own test with the InTempDir helpers, writeFile among them.
class SettingsBounds : public InTempDir, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(SettingsBounds, ValuesInsideTheRangeAreTakenAndOthersKeepTheDefault) {
    const BoundCase& c = GetParam();
    // The file holds only this row's line, so loading sees every other key as absent.
    writeFile("config.ini", c.line);
    // Value-initialised, so no field starts with leftover data that could pass for a loaded value.
    Settings record{};
    bool read = false;
    // printedBy catches what loadConfig writes to standard output during the load. That text must
    // equal the row's line exactly, newline included.
    const std::string printed = printedBy([&] { read = loadConfig(&record); });
    // An existing file makes loadConfig return true. Asserting it stops the row before it compares
    // values from a load that did not read the file.
    ASSERT_TRUE(read);
    // The 8-bit field widens to uint32_t, so a 2 read from mipmapMode compares equal to the row's
    // 2.
    const uint32_t value = c.wide != nullptr ? record.*c.wide : record.*c.narrow;
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(printed, c.printed);
}

// Names each instance after its row, so the names must stay unique and use only characters
// googletest allows in test names.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsBounds, ::testing::ValuesIn(BOUND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class SettingsDefaults : public InTempDir {};

// Nothing is written first, so the load finds no file, returns false and leaves the defaults in
// the record.
TEST_F(SettingsDefaults, ARunWithoutTheFileKeepsEveryDefault) {
    Settings record{};
    ASSERT_FALSE(loadConfig(&record));
    EXPECT_EQ(record.flags, 0x328u);
    EXPECT_EQ(record.mipmapMode, 2);
    EXPECT_EQ(record.renderMode, 0);
    EXPECT_EQ(record.width, 1024u);
    EXPECT_EQ(record.height, 768u);
    // 1024 divided by 768 in single precision is 1.3333334f, so the exact compare holds.
    EXPECT_EQ(record.aspect, 1.3333334f);
    EXPECT_EQ(record.depth, 32u);
    EXPECT_EQ(record.frequency, 60u);
}

}  // namespace
