#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

// Opens the settings file for reading, or gives null when it cannot be read
// like a file: a plain fopen of a FIFO waits for a writer that never comes, and
// a device or a directory has no settings in it. The descriptor is opened
// without blocking, then checked before anything is read.
FILE* openSettingsFile() {
    const int fd = open(CONFIG_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

// Reads the key and reports whether its value lies in [minimum, maximum].
bool readRanged(FILE* file, const RangedKey& ranged, int* value) {
    *value = readConfigInt(file, ranged.key);
    return *value >= ranged.minimum && *value <= ranged.maximum;
}

}  // namespace

void findConfigValue(FILE* file, char* value, const char* key) {
    char line[LINE_BUFFER_SIZE];
    while (fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == ';') continue;
        const char* found = strstr(line, key);
        if (found == nullptr) continue;
        if (found != line && found[-1] != ' ') continue;
        const char* equals = strchr(found, '=');
        if (equals == nullptr) continue;
        // The line holds at most 127 characters, so this always fits in 128 bytes.
        strcpy(value, equals + 1);
        break;
    }
    rewind(file);
}

int readConfigInt(FILE* file, const char* key) {
    char value[LINE_BUFFER_SIZE] = "";
    findConfigValue(file, value, key);
    long parsed = strtol(value, nullptr, 10);
    if (parsed > INT_MAX) return INT_MAX;
    if (parsed < INT_MIN) return INT_MIN;
    return static_cast<int>(parsed);
}

void writeDefaultConfig(Settings* record) {
    // Created only when no file of that name exists: one that exists but
    // cannot be read (no read permission, a FIFO, a dangling link) keeps what
    // it holds.
    const int fd = open(CONFIG_FILE_NAME, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        return;
    }
    auto bit = [record](uint32_t flag) { return (record->flags & flag) ? 1u : 0u; };
    fprintf(file, ";General Settings\n\n");
    fprintf(file, ";Mipmap-Modes: 0=Off, 1=Billinear, 2=Trillinear\n");
    fprintf(file, "mipmapMode=%u\n", static_cast<unsigned>(record->mipmapMode));
    fprintf(file, ";Render-Modes: 0=immediate mode, 1=vertex arrays, 2=vbo\n");
    fprintf(file, "renderMode=%u\n\n", static_cast<unsigned>(record->renderMode));
    fprintf(file, "width=%u\n", record->width);
    fprintf(file, "height=%u\n\n", record->height);
    fprintf(file, "depth=%u\n", record->depth);
    fprintf(file, "frequency=%u\n\n", record->frequency);
    fprintf(file, ";Flags\n");
    for (const FlagKey& flag : FLAG_KEYS) fprintf(file, "%s=%u\n", flag.key, bit(flag.bit));
    fclose(file);
}

bool loadConfig(Settings* record) {
    storeDefaults(record);
    FILE* file = openSettingsFile();
    if (file == nullptr) {
        writeDefaultConfig(record);
        return false;
    }
    readConfig(file, record);
    fclose(file);
    return true;
}

void readConfig(FILE* file, Settings* record) {
    int value = 0;
    if (readRanged(file, {"mipmapMode", 0, 2}, &value)) record->mipmapMode = static_cast<uint8_t>(value);
    if (readRanged(file, {"renderMode", 0, 255}, &value)) record->renderMode = static_cast<uint8_t>(value);
    if (readRanged(file, {"width", 50, 1680}, &value)) record->width = static_cast<uint32_t>(value);
    if (readRanged(file, {"height", 50, 1200}, &value)) record->height = static_cast<uint32_t>(value);
    if (readRanged(file, {"depth", 8, 32}, &value)) record->depth = static_cast<uint32_t>(value);
    if (readRanged(file, {"frequency", 5, 200}, &value)) record->frequency = static_cast<uint32_t>(value);

    // A flag whose key is missing, zero or negative is off, whatever its default.
    record->flags = 0;
    for (const FlagKey& flag : FLAG_KEYS) {
        if (readConfigInt(file, flag.key) > 0) record->flags |= flag.bit;
    }
    record->aspect = static_cast<float>(record->width) / static_cast<float>(record->height);
}
