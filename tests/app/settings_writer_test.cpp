// Writing the default "config.ini": the file a first run leaves is whole or
// absent, whatever happens to the run, is created as any new file would be,
// and a file that exists is never touched. (config_write_faults.sh makes each
// step of the writing fail under strace.)

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "default_config.h"
#include "printed_output.h"
#include "temp_dir.h"

namespace {

// The names in the working directory, sorted.
std::vector<std::string> folder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool isDefaults(const Settings& record) {
    return record.flags == 0x328 && record.mipmapMode == 2 && record.renderMode == 0 && record.width == 1024 &&
           record.height == 768 && record.depth == 32 && record.frequency == 60;
}

struct UmaskCase {
    mode_t umask;
    mode_t mode;
};

void PrintTo(const UmaskCase& c, std::ostream* out) { *out << std::oct << c.umask; }

class SettingsWriterUmask : public InTempDir, public ::testing::WithParamInterface<UmaskCase> {};

// The file is created as a plain creation with mode 0666 would create it.
TEST_P(SettingsWriterUmask, NewFileHasTheModeTheUmaskGives) {
    const UmaskCase& c = GetParam();
    const mode_t previous = umask(c.umask);
    Settings record{};
    const std::string printed = printedBy([&] { loadConfig(&record); });
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat("config.ini", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    EXPECT_EQ(status.st_nlink, 1u) << "the temporary name still links to it";
    EXPECT_EQ(readFile("config.ini"), defaultConfigText());
    EXPECT_EQ(folder(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(isDefaults(record));
}

INSTANTIATE_TEST_SUITE_P(Umasks, SettingsWriterUmask,
                         ::testing::Values(UmaskCase{022, 0644}, UmaskCase{077, 0600}, UmaskCase{0, 0666},
                                           UmaskCase{027, 0640}, UmaskCase{0222, 0444}),
                         [](const auto& info) { return "Umask0" + std::to_string(info.param.umask / 64) +
                                                       std::to_string(info.param.umask / 8 % 8) +
                                                       std::to_string(info.param.umask % 8); });

// A first run whose file may grow only to `limit` bytes: the kernel lets the
// write through up to there, then refuses the rest (EFBIG) or, when the
// signal is not ignored, kills the run with SIGXFSZ in the middle of it.
struct InterruptCase {
    const char* name;
    rlim_t limit;
    bool killed;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class SettingsWriterInterrupted : public InTempDir, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(SettingsWriterInterrupted, LeavesNoSettingsFileAndTheNextRunWritesItWhole) {
    const InterruptCase& c = GetParam();
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit holds for every file; the line goes to a pipe, which has none.
        dup2(output[1], STDOUT_FILENO);
        signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
        const rlimit limit{c.limit, c.limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        Settings record{};
        loadConfig(&record);
        fflush(stdout);
        _exit(isDefaults(record) ? 0 : 1);
    }
    close(output[1]);
    std::string printed;
    char buffer[256];
    ssize_t count;
    while ((count = read(output[0], buffer, sizeof buffer)) > 0) printed.append(buffer, count);
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("config.ini")));
    std::vector<std::string> left = folder();
    if (c.killed) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
        EXPECT_EQ(printed, "");
        // The killed run's partial text stays under its temporary name only.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("config.ini.tmp-", 0), 0u) << left[0];
        EXPECT_EQ(std::filesystem::file_size(left[0]), c.limit);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed run did not keep the defaults";
        EXPECT_EQ(printed, "Could not write config.ini: File too large\n");
        EXPECT_TRUE(left.empty()) << left[0];
    }

    // The next run finds no settings file, so it writes the whole default file.
    Settings record{};
    bool read = true;
    EXPECT_EQ(printedBy([&] { read = loadConfig(&record); }), "");
    EXPECT_FALSE(read);
    EXPECT_EQ(readFile("config.ini"), defaultConfigText());
    EXPECT_TRUE(isDefaults(record));
    EXPECT_EQ(record.flags, 0x328u);
    left.push_back("config.ini");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder(), left) << "the next run made or removed another file";
}

const InterruptCase INTERRUPT_CASES[] = {
    {"KilledBeforeAnyByte", 0, true},
    {"KilledPartway", 100, true},
    {"KilledOneByteShort", 343, true},
    {"RefusedBeforeAnyByte", 0, false},
    {"RefusedPartway", 100, false},
    {"RefusedOneByteShort", 343, false},
};

INSTANTIATE_TEST_SUITE_P(Limits, SettingsWriterInterrupted, ::testing::ValuesIn(INTERRUPT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that exists is never written, renamed or replaced, whether
// it can be read or not.
struct ExistingCase {
    const char* name;
    const char* text;
    mode_t mode;
};

void PrintTo(const ExistingCase& c, std::ostream* out) { *out << c.name; }

class SettingsWriterExisting : public InTempDir, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(SettingsWriterExisting, IsNeverTouched) {
    const ExistingCase& c = GetParam();
    writeFile("config.ini", c.text);
    ASSERT_EQ(chmod("config.ini", c.mode), 0);
    struct stat before;
    ASSERT_EQ(stat("config.ini", &before), 0);
    // Any write, rename or new link would move the change time on.
    usleep(20000);

    Settings record{};
    const std::string loaded = printedBy([&] { loadConfig(&record); });
    const std::string written = printedBy([&] { writeDefaultConfig(&record); });

    struct stat after;
    ASSERT_EQ(stat("config.ini", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    chmod("config.ini", 0644);
    EXPECT_EQ(readFile("config.ini"), c.text);
    EXPECT_EQ(folder(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(written, "");
}

const ExistingCase EXISTING_CASES[] = {
    {"Settings", "width=800\nheight=800\n", 0644},
    {"Empty", "", 0644},
    {"Partial", ";General Settings\n\n;Mipmap", 0644},
    {"ReadOnly", "width=800\n", 0444},
    {"Unreadable", "width=800\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsWriterExisting, ::testing::ValuesIn(EXISTING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
