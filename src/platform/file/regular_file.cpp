#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes the descriptor without losing the errno of what went wrong before.
void closeKeepingErrno(int descriptor) {
    const int saved = errno;
    close(descriptor);
    errno = saved;
}

}  // namespace

FILE* openRegularFile(const char* path, OpenFailure* why) {
    OpenFailure failure = OpenFailure::None;
    FILE* file = nullptr;
    // O_NONBLOCK is what keeps the open of a FIFO from waiting for a writer;
    // nothing is read until the descriptor is known to be a regular file.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        switch (errno) {
            // A path through a file ("crate.tga/x") names nothing, as a missing one.
            case ENOENT: case ENOTDIR: failure = OpenFailure::Missing; break;
            // What a socket, or a device without its hardware, answers.
            case ENXIO: failure = OpenFailure::NotRegular; break;
            default: failure = OpenFailure::Other; break;
        }
    } else {
        struct stat status;
        if (fstat(descriptor, &status) != 0) {
            failure = OpenFailure::Other;
        } else if (!S_ISREG(status.st_mode)) {
            failure = OpenFailure::NotRegular;
        } else {
            // Reads of a regular file never wait anyway; the flag goes so that
            // the stream behaves exactly as one from fopen.
            const int flags = fcntl(descriptor, F_GETFL);
            if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                failure = OpenFailure::Other;
            } else if ((file = fdopen(descriptor, "r")) == nullptr) {
                failure = OpenFailure::Other;
            }
        }
        if (file == nullptr) closeKeepingErrno(descriptor);
    }
    if (why != nullptr) *why = failure;
    return file;
}
