#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file/regular_file.h"

namespace {

constexpr int LINE_BUFFER_SIZE = 128;   // lines longer than 127 characters come in pieces

struct RangedKey {
    const char* key;
    int minimum;
    int maximum;
};

struct FlagKey {
    const char* key;
    uint32_t bit;
};

// In the order they are written to the file after the value keys.
constexpr FlagKey FLAG_KEYS[] = {
    {"fullscreen", FLAG_FULLSCREEN},
    {"showFps", FLAG_SHOW_FPS},
    {"wireFrame", FLAG_WIREFRAME},
    {"texturequalityHigh", FLAG_BILINEAR},
    {"viewfrustumCulling", FLAG_FRUSTUM_CULLING},
    {"Transparency", FLAG_ALPHA_BLENDING},
    {"showBounding", FLAG_SHOW_BOUNDING},
    {"usingShader", FLAG_CUSTOM_SHADER},
    {"showVolumeShadows", FLAG_VOLUME_SHADOWS},
};

void storeDefaults(Settings* record) {
    record->flags = DEFAULT_FLAGS;
    record->mipmapMode = 2;
    record->renderMode = 0;
    record->width = 1024;
    record->height = 768;
    record->aspect = 1024.0f / 768.0f;
    record->depth = 32;
    record->frequency = 60;
}

// What the file says for one key.
struct ConfigValue {
    bool found = false;                  // a line names the key
    bool hasNumber = false;              // its text starts with a decimal number
    int number = 0;                      // that number, clamped to the int range; 0 without one
    char text[LINE_BUFFER_SIZE] = "";    // all after the line's '=', newline included
};

// findConfigValue, telling whether a line named the key.
bool findValueText(FILE* file, char* value, const char* key) {
    char line[LINE_BUFFER_SIZE];
    bool found = false;
    while (fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == ';') continue;
        const char* match = strstr(line, key);
        if (match == nullptr) continue;
        if (match != line && match[-1] != ' ') continue;
        const char* equals = strchr(match, '=');
        if (equals == nullptr) continue;
        // The line holds at most 127 characters, so this always fits in 128 bytes.
        strcpy(value, equals + 1);
        found = true;
        break;
    }
    rewind(file);
    return found;
}

ConfigValue readConfigValue(FILE* file, const char* key) {
    ConfigValue value;
    value.found = findValueText(file, value.text, key);
    char* end = nullptr;
    const long parsed = strtol(value.text, &end, 10);
    value.hasNumber = end != value.text;
    value.number = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
    return value;
}

// The value text as a console line can show it: without the white space
// around it, and with '?' for control characters (a damaged file can hold any
// byte).
void printableValue(const char* text, char* shown) {
    while (isspace(static_cast<unsigned char>(*text))) ++text;
    size_t length = strlen(text);
    while (length > 0 && isspace(static_cast<unsigned char>(text[length - 1]))) --length;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown[i] = (c < 0x20 || c == 0x7f) ? '?' : text[i];
    }
    shown[length] = '\0';
}

// The line for a key whose value text holds no number ("abc", or nothing
// after the '='): it reads as 0. `used` is what the setting is now.
void reportNoNumber(const char* key, const ConfigValue& value, unsigned used) {
    char shown[LINE_BUFFER_SIZE];
    printableValue(value.text, shown);
    printf("%s: %s=%s is not a number; using %u\n", CONFIG_FILE_NAME, key, shown, used);
}

// The line for a key whose number lies outside [minimum, maximum].
void reportOutOfRange(const char* key, const ConfigValue& value, const RangedKey& ranged, unsigned used) {
    char shown[LINE_BUFFER_SIZE];
    printableValue(value.text, shown);
    // "0x320" reads as 0 and "99999999999" as the int limit: the line says so,
    // or it would look wrong to whoever wrote the value.
    char number[16];
    snprintf(number, sizeof number, "%d", value.number);
    char readAs[32] = "";
    if (strcmp(number, shown) != 0) snprintf(readAs, sizeof readAs, " (read as %d)", value.number);
    printf("%s: %s=%s%s is outside %d to %d; using %u\n", CONFIG_FILE_NAME, key, shown, readAs, ranged.minimum,
           ranged.maximum, used);
}

// Stores the key's value in the field when it lies in [minimum, maximum]; the
// field keeps its default otherwise. A missing key reads as 0 and says
// nothing; a value that cannot be used gets its line.
template <typename Field>
void readRanged(FILE* file, const RangedKey& ranged, Field* field) {
    const ConfigValue value = readConfigValue(file, ranged.key);
    const bool inRange = value.number >= ranged.minimum && value.number <= ranged.maximum;
    if (inRange) *field = static_cast<Field>(value.number);
    if (!value.found) return;
    if (!value.hasNumber) {
        reportNoNumber(ranged.key, value, *field);
    } else if (!inRange) {
        reportOutOfRange(ranged.key, value, ranged, *field);
    }
}

// The temporary file the defaults are written to before they get the settings
// file's name, in the same folder so that the name can be given without a
// copy. Created like any new file (mode 0666 under the umask), never over an
// existing name: the process id keeps two runs apart, the count steps past
// names that an interrupted run left behind. Returns the descriptor, or -1
// with errno set.
int createTemporaryFile(char* name, size_t size) {
    constexpr int ATTEMPTS = 100;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        snprintf(name, size, "%s.tmp-%ld-%d", CONFIG_FILE_NAME, static_cast<long>(getpid()), attempt);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the nineteen formats and makes them durable before the file gets its
// name: every write, the flush, the sync to the disk (without it a power cut
// could leave the name on an empty file) and the close are checked. Closes the
// stream in any case. Returns 0, or the errno of the first failure.
int writeDefaults(FILE* file, const Settings& record) {
    auto bit = [&record](uint32_t flag) { return (record.flags & flag) ? 1u : 0u; };
    errno = 0;
    bool written = fprintf(file, ";General Settings\n\n") >= 0 &&
                   fprintf(file, ";Mipmap-Modes: 0=Off, 1=Billinear, 2=Trillinear\n") >= 0 &&
                   fprintf(file, "mipmapMode=%u\n", static_cast<unsigned>(record.mipmapMode)) >= 0 &&
                   fprintf(file, ";Render-Modes: 0=immediate mode, 1=vertex arrays, 2=vbo\n") >= 0 &&
                   fprintf(file, "renderMode=%u\n\n", static_cast<unsigned>(record.renderMode)) >= 0 &&
                   fprintf(file, "width=%u\n", record.width) >= 0 &&
                   fprintf(file, "height=%u\n\n", record.height) >= 0 &&
                   fprintf(file, "depth=%u\n", record.depth) >= 0 &&
                   fprintf(file, "frequency=%u\n\n", record.frequency) >= 0 &&
                   fprintf(file, ";Flags\n") >= 0;
    for (const FlagKey& flag : FLAG_KEYS) written = written && fprintf(file, "%s=%u\n", flag.key, bit(flag.bit)) >= 0;
    written = written && fflush(file) == 0 && fsync(fileno(file)) == 0;
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // A network filesystem may report a failed write only here.
    if (fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// Whether link() failing with this errno means the filesystem has no hard
// links at all (FAT, some network and FUSE mounts), not a problem of this file.
bool hardLinksRefused(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Gives the finished temporary file the settings file's name, never over a
// file of that name that appeared meanwhile (another run starting at the same
// time): that one wins, and EEXIST comes back. rename() would replace it, so
// the name is given with link(), which fails when the name exists; it is
// POSIX and works on every filesystem with hard links, network ones included.
// Where the filesystem has no hard links, renameat2 with RENAME_NOREPLACE
// gives the same guarantee (local filesystems such as FAT have it); when that
// is refused too, the link's error comes back. Sets *renamed when the
// temporary name is gone. Returns 0 or an errno.
int nameSettingsFile(const char* temporary, bool* renamed) {
    *renamed = false;
    if (link(temporary, CONFIG_FILE_NAME) == 0) return 0;
    const int linkError = errno;
    if (!hardLinksRefused(linkError)) return linkError;
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, CONFIG_FILE_NAME, RENAME_NOREPLACE) == 0) {
        *renamed = true;
        return 0;
    }
    return errno == EEXIST ? EEXIST : linkError;
}

void reportWriteFailure(int error) { printf("Could not write %s: %s\n", CONFIG_FILE_NAME, strerror(error)); }

// The line for a settings file that is there but gives no settings: the game
// runs on the defaults, and whoever edits the file would otherwise never learn
// why nothing changes. `error` is the errno of the failed open.
void reportUnreadable(const struct stat& entry, OpenFailure why, int error) {
    const char* reason = nullptr;
    switch (why) {
        case OpenFailure::None: break;
        // With the name there, "no such file" can only mean a link whose
        // target is missing (a file that appeared meanwhile gives no line).
        case OpenFailure::Missing: if (S_ISLNK(entry.st_mode)) reason = "a link to nothing"; break;
        case OpenFailure::NotRegular: reason = "not a regular file"; break;
        case OpenFailure::Other: reason = strerror(error); break;
    }
    if (reason != nullptr) printf("%s: %s; using the defaults\n", CONFIG_FILE_NAME, reason);
}

}  // namespace

void findConfigValue(FILE* file, char* value, const char* key) { findValueText(file, value, key); }

int readConfigInt(FILE* file, const char* key) { return readConfigValue(file, key).number; }

void writeDefaultConfig(Settings* record) {
    // Written only when no file of that name exists: one that exists but
    // cannot be read (no read permission, a FIFO, a dangling link) keeps what
    // it holds.
    struct stat status;
    if (lstat(CONFIG_FILE_NAME, &status) == 0) return;

    // The file is whole or absent whatever happens to this run: the defaults
    // go to a temporary file that gets the name only once it is complete on
    // the disk. A run killed before that leaves the temporary file behind (it
    // is never read) and no settings file, so the next run writes it again.
    char temporary[64];
    const int fd = createTemporaryFile(temporary, sizeof temporary);
    if (fd < 0) {
        reportWriteFailure(errno);
        return;
    }
    FILE* file = fdopen(fd, "w");
    int error = 0;
    if (file == nullptr) {
        error = errno;
        close(fd);
    } else {
        error = writeDefaults(file, *record);
    }
    bool renamed = false;
    if (error == 0) error = nameSettingsFile(temporary, &renamed);
    if (!renamed) unlink(temporary);
    // EEXIST: another run wrote the file meanwhile, which is all that was wanted.
    if (error != 0 && error != EEXIST) reportWriteFailure(error);
}

bool loadConfig(Settings* record) {
    storeDefaults(record);
    // Only a regular file is read: a FIFO would keep the start-up waiting for
    // a writer, and a device or a directory holds no settings.
    OpenFailure why = OpenFailure::None;
    FILE* file = openRegularFile(CONFIG_FILE_NAME, &why);
    if (file == nullptr) {
        const int error = errno;
        struct stat entry;
        if (lstat(CONFIG_FILE_NAME, &entry) == 0) {
            reportUnreadable(entry, why, error);
        } else {
            writeDefaultConfig(record);
        }
        return false;
    }
    readConfig(file, record);
    fclose(file);
    return true;
}

void readConfig(FILE* file, Settings* record) {
    readRanged(file, {"mipmapMode", 0, 2}, &record->mipmapMode);
    readRanged(file, {"renderMode", 0, 255}, &record->renderMode);
    readRanged(file, {"width", 50, 1680}, &record->width);
    readRanged(file, {"height", 50, 1200}, &record->height);
    readRanged(file, {"depth", 8, 32}, &record->depth);
    readRanged(file, {"frequency", 5, 200}, &record->frequency);

    // A flag whose key is missing, zero or negative is off, whatever its default.
    record->flags = 0;
    for (const FlagKey& flag : FLAG_KEYS) {
        const ConfigValue value = readConfigValue(file, flag.key);
        if (value.number > 0) record->flags |= flag.bit;
        // Any number is a flag value (0 or less is off); only text without one is worth a word.
        if (value.found && !value.hasNumber) reportNoNumber(flag.key, value, 0);
    }
    record->aspect = static_cast<float>(record->width) / static_cast<float>(record->height);
}
