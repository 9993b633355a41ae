// A "config.ini" that is there but gives no settings (a link to nothing, a
// folder, a FIFO, a link to a device, a link loop, a file its reader may not
// read): loading prints one line naming the file and why, keeps the defaults,
// and leaves the entry exactly as it was. A missing file stays silent and is
// written; a readable one is read without that line.
//
// Every load runs in a child process without the capabilities that let root
// read any file, so that a file without read permission is unreadable to it
// whoever runs the tests; for an ordinary user that changes nothing.

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "default_config.h"
#include "fifo_watchdog.h"
#include "printed_output.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Takes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out of the effective,
// permitted and inheritable sets for good, so that file modes hold for this
// process even when it runs as root. Returns whether that worked.
bool dropFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        __user_cap_data_struct& word = data[CAP_TO_INDEX(capability)];
        word.effective &= ~CAP_TO_MASK(capability);
        word.permitted &= ~CAP_TO_MASK(capability);
        word.inheritable &= ~CAP_TO_MASK(capability);
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// What one load in the child gave, sent as it is over a pipe.
struct Report {
    bool capabilitiesDropped;
    int openError;   // errno of a plain non-blocking open of "config.ini" for reading; 0 when it opened
    bool read;       // what loadConfig returned
    bool fifoFed;    // the load waited on a FIFO until the watchdog fed it
    Settings record;
};

// The report and what the load printed, which follows it on the pipe.
struct Load : Report {
    std::string printed;
};

// Loads the settings in a child process without the file access override.
Load loadAsPlayer() {
    Load load{};
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return load;
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        load.capabilitiesDropped = dropFileAccessOverride();
        const int probe = open(CONFIG_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        load.openError = probe < 0 ? errno : 0;
        if (probe >= 0) close(probe);
        std::string printed;
        {
            FifoWatchdog watchdog({CONFIG_FILE_NAME});
            load.record = Settings{};
            printed = printedBy([&] { load.read = loadConfig(&load.record); });
            load.fifoFed = watchdog.fed();
        }
        const Report& report = load;
        const bool sent = write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report) &&
                          write(channel[1], printed.data(), printed.size()) == static_cast<ssize_t>(printed.size());
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        close(channel[0]);
        return load;
    }
    // The watchdog frees a load that waits to read a FIFO, not one that waits
    // in some other call (an open for writing): that one is ended here, so
    // that the test fails instead of hanging.
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{channel[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&waiting, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t count = read(channel[0], buffer, sizeof buffer);
        if (count > 0) bytes.append(buffer, count);
        ended = count <= 0;
    }
    close(channel[0]);
    if (!ended) {
        kill(child, SIGKILL);
        ADD_FAILURE() << "the load did not end within 20 s";
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loading child ended with status " << status;
    Report& report = load;
    if (bytes.size() < sizeof report) {
        ADD_FAILURE() << "the loading child sent " << bytes.size() << " bytes";
        return load;
    }
    memcpy(&report, bytes.data(), sizeof report);
    load.printed = bytes.substr(sizeof report);
    return load;
}

// Every name under the working directory, links not followed, sorted.
std::vector<std::string> tree() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(".")) names.push_back(entry.path().lexically_relative("."));
    std::sort(names.begin(), names.end());
    return names;
}

// The directory entry "config.ini" itself, as lstat and readlink see it.
struct Entry {
    struct stat status;
    std::string target;   // where a link points
};

Entry entry() {
    Entry e{};
    EXPECT_EQ(lstat(CONFIG_FILE_NAME, &e.status), 0) << strerror(errno);
    if (S_ISLNK(e.status.st_mode)) {
        char target[PATH_MAX];
        const ssize_t length = readlink(CONFIG_FILE_NAME, target, sizeof target);
        EXPECT_GT(length, 0) << strerror(errno);
        if (length > 0) e.target.assign(target, length);
    }
    return e;
}

// Any write, rename, new link or change of mode moves the change time on;
// a new name inside a folder moves its modification time.
void expectSameEntry(const Entry& before, const Entry& after) {
    EXPECT_EQ(after.status.st_mode, before.status.st_mode) << std::oct << after.status.st_mode;
    EXPECT_EQ(after.status.st_ino, before.status.st_ino);
    EXPECT_EQ(after.status.st_nlink, before.status.st_nlink);
    EXPECT_EQ(after.status.st_size, before.status.st_size);
    EXPECT_EQ(after.status.st_mtim.tv_sec, before.status.st_mtim.tv_sec);
    EXPECT_EQ(after.status.st_mtim.tv_nsec, before.status.st_mtim.tv_nsec);
    EXPECT_EQ(after.status.st_ctim.tv_sec, before.status.st_ctim.tv_sec);
    EXPECT_EQ(after.status.st_ctim.tv_nsec, before.status.st_ctim.tv_nsec);
    EXPECT_EQ(after.target, before.target);
}

constexpr const char* SETTINGS_TEXT = "width=800\n";   // not the default width, so a read would show

struct UnreadableCase {
    const char* name;
    bool (*make)();   // puts the entry in place of the file
    int openError;    // what opening it for reading answers the loading process
    const char* printed;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

const UnreadableCase UNREADABLE_CASES[] = {
    {"LinkToNothing", [] { return symlink("elsewhere.ini", "config.ini") == 0; }, ENOENT,
     "config.ini: a link to nothing; using the defaults\n"},
    {"Directory", [] { return mkdir("config.ini", 0755) == 0; }, 0,
     "config.ini: not a regular file; using the defaults\n"},
    {"Fifo", [] { return mkfifo("config.ini", 0644) == 0; }, 0,
     "config.ini: not a regular file; using the defaults\n"},
    {"LinkToDevice", [] { return symlink("/dev/zero", "config.ini") == 0; }, 0,
     "config.ini: not a regular file; using the defaults\n"},
    {"LinkLoop", [] { return symlink("config.ini", "config.ini") == 0; }, ELOOP,
     "config.ini: Too many levels of symbolic links; using the defaults\n"},
    {"NoReadPermission",
     [] {
         std::ofstream("config.ini", std::ios::binary) << SETTINGS_TEXT;
         return chmod("config.ini", 0) == 0;
     },
     EACCES, "config.ini: Permission denied; using the defaults\n"},
};

class SettingsUnreadable : public InTempDir, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(SettingsUnreadable, SaysWhyKeepsTheDefaultsAndLeavesTheEntryAlone) {
    const UnreadableCase& c = GetParam();
    ASSERT_TRUE(c.make()) << strerror(errno);
    const Entry before = entry();
    usleep(20000);   // so that any change would show in the times

    const Load load = loadAsPlayer();
    ASSERT_TRUE(load.capabilitiesDropped) << "could not drop the file access override";
    ASSERT_EQ(load.openError, c.openError) << "the entry is not what the case is about: " << strerror(load.openError);
    EXPECT_FALSE(load.fifoFed) << "the load waited for a writer";
    EXPECT_EQ(load.printed, c.printed);
    EXPECT_FALSE(load.read);
    expectDefaults(load.record);

    expectSameEntry(before, entry());
    EXPECT_EQ(tree(), std::vector<std::string>{"config.ini"}) << "a file was written beside or inside it";
    if (S_ISREG(before.status.st_mode)) {
        chmod("config.ini", 0600);
        EXPECT_EQ(readFile("config.ini"), SETTINGS_TEXT);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, SettingsUnreadable, ::testing::ValuesIn(UNREADABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class SettingsSilentLoad : public InTempDir {};

TEST_F(SettingsSilentLoad, AMissingFileIsWrittenWithoutALine) {
    const Load load = loadAsPlayer();
    ASSERT_TRUE(load.capabilitiesDropped);
    ASSERT_EQ(load.openError, ENOENT);
    EXPECT_EQ(load.printed, "");
    EXPECT_FALSE(load.read);
    expectDefaults(load.record);
    EXPECT_EQ(tree(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(readFile("config.ini"), defaultConfigText());
}

TEST_F(SettingsSilentLoad, AReadableFileIsReadWithoutALine) {
    writeFile("config.ini", SETTINGS_TEXT);
    ASSERT_EQ(chmod("config.ini", 0644), 0);
    const Entry before = entry();
    usleep(20000);

    const Load load = loadAsPlayer();
    ASSERT_TRUE(load.capabilitiesDropped);
    ASSERT_EQ(load.openError, 0);
    EXPECT_EQ(load.printed, "");
    EXPECT_TRUE(load.read);
    EXPECT_EQ(load.record.width, 800u);
    expectSameEntry(before, entry());
    EXPECT_EQ(tree(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(readFile("config.ini"), SETTINGS_TEXT);
}

}  // namespace
