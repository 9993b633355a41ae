// openRegularFile: a stream for a regular file (or a link to one), and for
// anything else in the file's place no stream, at once, with the reason.

#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../app/temp_dir.h"
#include "fifo_watchdog.h"

namespace {

namespace fs = std::filesystem;

// Counts the entries of /proc/self/fd. The iterator holds its own descriptor while it runs, but it
// does so in every call, so a difference between two counts still reveals a leaked descriptor.
size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Maps each failure to a printable name so that mismatches read as words; any value outside the
// four cases gives "?".
const char* name(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::None: return "None";
        case OpenFailure::Missing: return "Missing";
        case OpenFailure::NotRegular: return "NotRegular";
        case OpenFailure::Other: return "Other";
    }
    return "?";
}

// A listening Unix socket bound at path; its descriptor stays open.
int bindSocket(const char* path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the buffer keeps the zero-initialised terminator in
    // place.
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return s;
}

class RegularFileTest : public InTempDir {
protected:
    // Builds one entry of each kind the open must tell apart: regular and empty files, a FIFO, a
    // directory, chains of links, a dangling link, links to a FIFO and to a device, a two-link
    // loop, and a bound socket.
    void SetUp() override {
        InTempDir::SetUp();
        writeFile("file", "some text\n");
        writeFile("empty", "");
        ASSERT_EQ(mkfifo("fifo", 0600), 0);
        fs::create_directory("folder");
        fs::create_symlink("file", "link");
        fs::create_symlink("link", "link-to-link");
        fs::create_symlink("nowhere", "dangling");
        fs::create_symlink("fifo", "link-to-fifo");
        fs::create_symlink("/dev/zero", "device");
        fs::create_symlink("loop-b", "loop-a");
        fs::create_symlink("loop-a", "loop-b");
        socket_ = bindSocket("socket");
        ASSERT_GE(socket_, 0) << strerror(errno);
    }
    void TearDown() override {
        close(socket_);
        InTempDir::TearDown();
    }

private:
    int socket_ = -1;
};

TEST_F(RegularFileTest, RegularFilesAndLinksToThemGiveAnOrdinaryStream) {
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"file", "some text\n"},
        {"empty", ""},
        {"link", "some text\n"},
        {"link-to-link", "some text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The reason starts as Other, so only the call itself can set it to None.
        OpenFailure why = OpenFailure::Other;
        FILE* file = openRegularFile(c.path, &why);
        ASSERT_NE(file, nullptr) << strerror(errno);
        EXPECT_EQ(why, OpenFailure::None) << name(why);
        const int descriptor = fileno(file);
        const int flags = fcntl(descriptor, F_GETFL);
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "reads must wait as they would after fopen";
        EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << "a child process must not inherit it";
        char buffer[64] = {};
        const size_t got = fread(buffer, 1, sizeof buffer, file);
        EXPECT_EQ(std::string(buffer, got), c.text);
        // Reading ends at end-of-file, which confirms the whole file was read.
        EXPECT_TRUE(feof(file));
        fclose(file);
    }
}

TEST_F(RegularFileTest, AnythingElseIsRefusedAtOnceWithItsReason) {
    const struct {
        const char* path;
        OpenFailure why;
        int error;   // errno after Other
    } cases[] = {
        {"missing", OpenFailure::Missing, 0},
        {"dangling", OpenFailure::Missing, 0},
        {"file/inside", OpenFailure::Missing, 0},
        {"fifo", OpenFailure::NotRegular, 0},
        {"link-to-fifo", OpenFailure::NotRegular, 0},
        {"folder", OpenFailure::NotRegular, 0},
        {"device", OpenFailure::NotRegular, 0},
        {"socket", OpenFailure::NotRegular, 0},
        {"loop-a", OpenFailure::Other, ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t descriptors = openDescriptors();
        // The reason starts as None, so each expected failure reason must be written by the call.
        OpenFailure why = OpenFailure::None;
        FifoWatchdog watchdog({"fifo"});
        errno = 0;
        FILE* file = openRegularFile(c.path, &why);
        // errno is saved at once, because the calls that follow may change it.
        const int error = errno;
        EXPECT_FALSE(watchdog.fed()) << "the open waited for a writer";
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) fclose(file);
        EXPECT_STREQ(name(why), name(c.why));
        if (c.why == OpenFailure::Other) {
            EXPECT_EQ(error, c.error) << strerror(error);
        }
        EXPECT_EQ(openDescriptors(), descriptors) << "a refused file's descriptor stayed open";
        // The reason is optional for a caller that only wants the stream.
        EXPECT_EQ(openRegularFile(c.path), nullptr);
    }
    struct stat status;
    ASSERT_EQ(lstat("fifo", &status), 0);
    // After all the refused opens, the FIFO must still be a FIFO: nothing replaced or removed it.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
