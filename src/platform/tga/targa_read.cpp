// Reading a TGA file: the header, the image ID, the colour map and the pixels,
// decoding run-length packets on the way.
//
// Whenever the stream can tell how many bytes it has left, a file too short
// for the image it declares is refused before the pixel buffer is allocated,
// so a truncated or forged header costs nothing. Run-length packets are
// decoded straight from a small read-ahead window into the pixel buffer: runs
// are filled with plain stores, raw packets copied with memcpy.

#include "platform/tga/targa.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace targa {

namespace {

constexpr size_t HEADER_SIZE = 18;
constexpr size_t MAX_PACKET_PIXELS = 128;

uint16_t readLe16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

bool isColorMapped(uint8_t imageType) { return imageType == 1 || imageType == 9; }
bool isRunLength(uint8_t imageType) { return imageType >= 9; }

// Checks the header fields; 0 when the image can be read.
int validateHeader(const Image& image) {
    if (image.colorMapType > 1) return ERR_COLOR_MAP_TYPE;
    switch (image.imageType) {
        case 0: return ERR_NO_IMAGE_DATA;
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return ERR_IMAGE_TYPE;
    }
    const bool mapped = isColorMapped(image.imageType);
    if (mapped && image.colorMapType == 0) return ERR_MAPPED_WITHOUT_MAP;
    if (!mapped && image.colorMapType == 1) return ERR_EXTRANEOUS_MAP;
    if (image.colorMapType == 1) {
        if (image.colorMapLength == 0) return ERR_MAP_LENGTH;
        if (image.colorMapDepth != 16 && image.colorMapDepth != 24 && image.colorMapDepth != 32) {
            return ERR_MAP_DEPTH;
        }
    }
    if (image.width == 0 || image.height == 0) return ERR_DIMENSIONS;
    switch (image.pixelDepth) {
        case 8: break;
        case 16: case 24: case 32:
            if (mapped) return ERR_PIXEL_DEPTH;
            break;
        default: return ERR_PIXEL_DEPTH;
    }
    if (uint64_t(image.width) * image.height > MAX_PIXELS) return ERR_TOO_LARGE;
    return OK;
}

// Bytes left between the stream's position and its end, or -1 when the stream
// cannot tell (a pipe, say).
int64_t bytesLeft(FILE* file) {
    const long position = ftell(file);
    if (position < 0) return -1;
    struct stat status;
    const int descriptor = fileno(file);
    if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_size >= position ? int64_t(status.st_size) - position : 0;
    }
    // Streams without a descriptor (memory streams) can still be sized by seeking.
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = ftell(file);
    if (fseek(file, position, SEEK_SET) != 0 || end < position) return -1;
    return int64_t(end) - position;
}

// Reads exactly size bytes into a new buffer. A size of 0 gives null and OK.
int readBuffer(FILE* file, size_t size, uint8_t** buffer) {
    *buffer = nullptr;
    if (size == 0) return OK;
    auto* bytes = static_cast<uint8_t*>(malloc(size));
    if (bytes == nullptr) return ERR_MEMORY;
    if (fread(bytes, 1, size, file) != size) {
        free(bytes);
        return ERR_EOF;
    }
    *buffer = bytes;
    return OK;
}

// A window on the stream for the run-length decoder: packets are decoded
// straight out of it, and it is refilled as they use it up, so memory stays
// small whatever the file's size.
class PacketReader {
public:
    explicit PacketReader(FILE* file) : file_(file), buffer_(static_cast<uint8_t*>(malloc(CAPACITY))) {}
    ~PacketReader() { free(buffer_); }
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    bool valid() const { return buffer_ != nullptr; }

    // Makes at least count bytes (at most one packet) readable at data();
    // false when the stream ends first.
    bool ensure(size_t count) {
        if (end_ - begin_ >= count) return true;
        memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < count) {
            const size_t got = fread(buffer_ + end_, 1, CAPACITY - end_, file_);
            if (got == 0) return false;
            end_ += got;
        }
        return true;
    }
    const uint8_t* data() const { return buffer_ + begin_; }
    void consume(size_t count) { begin_ += count; }

private:
    static constexpr size_t CAPACITY = size_t(64) * 1024;   // far more than one packet (513 bytes)
    FILE* file_;
    uint8_t* buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Writes count copies of the pixel at value (bytesPerPixel bytes) to out.
inline void fillRun(uint8_t* out, const uint8_t* value, size_t count, size_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            memset(out, value[0], count);
            break;
        case 4: {
            uint32_t pixel;
            memcpy(&pixel, value, 4);
            for (size_t i = 0; i < count; ++i) memcpy(out + 4 * i, &pixel, 4);
            break;
        }
        default:
            for (size_t i = 0; i < count; ++i) memcpy(out + bytesPerPixel * i, value, bytesPerPixel);
            break;
    }
}

// Decodes run-length packets until out is full. A packet may cross the end of
// a row, but not the end of the image.
int decodeRunLength(PacketReader* in, uint8_t* out, size_t outSize, size_t bytesPerPixel) {
    uint8_t* const outEnd = out + outSize;
    while (out < outEnd) {
        if (!in->ensure(1)) return ERR_EOF;
        const uint8_t packet = *in->data();
        const size_t count = (packet & 0x7f) + 1;
        const size_t bytes = count * bytesPerPixel;
        if (bytes > size_t(outEnd - out)) return ERR_RLE;
        if (packet & 0x80) {
            if (!in->ensure(1 + bytesPerPixel)) return ERR_EOF;
            fillRun(out, in->data() + 1, count, bytesPerPixel);
            in->consume(1 + bytesPerPixel);
        } else {
            if (!in->ensure(1 + bytes)) return ERR_EOF;
            memcpy(out, in->data() + 1, bytes);
            in->consume(1 + bytes);
        }
        out += bytes;
    }
    return OK;
}

int readPixels(FILE* file, const Image& image, uint8_t** pixels) {
    const size_t size = size_t(image.width) * image.height * (image.pixelDepth / 8);
    if (!isRunLength(image.imageType)) return readBuffer(file, size, pixels);

    PacketReader reader(file);
    if (!reader.valid()) return ERR_MEMORY;
    auto* decoded = static_cast<uint8_t*>(malloc(size));
    if (decoded == nullptr) return ERR_MEMORY;
    const int result = decodeRunLength(&reader, decoded, size, image.pixelDepth / 8);
    if (result != OK) {
        free(decoded);
        return result;
    }
    *pixels = decoded;
    return OK;
}

}  // namespace

int readImage(FILE* file, Image* image) {
    *image = Image{};
    uint8_t header[HEADER_SIZE];
    if (fread(header, 1, HEADER_SIZE, file) != HEADER_SIZE) return ERR_EOF;
    image->idLength = header[0];
    image->colorMapType = header[1];
    image->imageType = header[2];
    image->colorMapFirst = readLe16(header + 3);
    image->colorMapLength = readLe16(header + 5);
    image->colorMapDepth = header[7];
    image->xOrigin = readLe16(header + 8);
    image->yOrigin = readLe16(header + 10);
    image->width = readLe16(header + 12);
    image->height = readLe16(header + 14);
    image->pixelDepth = header[16];
    image->descriptor = header[17];

    int result = validateHeader(*image);
    if (result != OK) return result;

    const size_t mapSize =
        image->colorMapType == 1 ? size_t(image->colorMapLength) * ((image->colorMapDepth + 7) / 8) : 0;
    const size_t bytesPerPixel = image->pixelDepth / 8;
    const size_t pixelCount = size_t(image->width) * image->height;
    const size_t shortestPixels = isRunLength(image->imageType)
        ? (pixelCount + MAX_PACKET_PIXELS - 1) / MAX_PACKET_PIXELS * (1 + bytesPerPixel)
        : pixelCount * bytesPerPixel;
    const int64_t known = bytesLeft(file);
    if (known >= 0 && uint64_t(known) < image->idLength + mapSize + shortestPixels) return ERR_EOF;

    result = readBuffer(file, image->idLength, &image->imageId);
    if (result == OK) result = readBuffer(file, mapSize, &image->colorMap);
    if (result == OK) {
        result = readPixels(file, *image, &image->pixels);
    }
    if (result != OK) {
        free(image->imageId);
        free(image->colorMap);
        image->imageId = nullptr;
        image->colorMap = nullptr;
        image->pixels = nullptr;
    }
    return result;
}

const char* errorText(int code) {
    switch (code) {
        case OK: return "no error";
        case ERR_OPEN: return "error opening file";
        case ERR_EOF: return "premature end of file";
        case ERR_COLOR_MAP_TYPE: return "invalid color map type";
        case ERR_IMAGE_TYPE: return "invalid image type";
        case ERR_NO_IMAGE_DATA: return "no image data included";
        case ERR_MAPPED_WITHOUT_MAP: return "color-mapped image without color map";
        case ERR_EXTRANEOUS_MAP: return "non-color-mapped image with extraneous color map";
        case ERR_MAP_LENGTH: return "color map has zero length";
        case ERR_MAP_DEPTH: return "invalid color map depth";
        case ERR_DIMENSIONS: return "the image dimensions are zero";
        case ERR_PIXEL_DEPTH: return "invalid pixel depth";
        case ERR_MEMORY: return "out of memory";
        case ERR_RLE: return "RLE data is corrupt";
        case ERR_COLOR_INDEX: return "color map index out of range";
        case ERR_TOO_LARGE: return "the image has more than 8192 x 8192 pixels";
        default: return "unknown error";
    }
}

}  // namespace targa
