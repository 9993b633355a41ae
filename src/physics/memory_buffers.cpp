#include "physics/memory_buffers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

MemoryWriteBuffer::~MemoryWriteBuffer() { clear(); }

void MemoryWriteBuffer::clear() {
    delete[] bytes;
    bytes = nullptr;
    size = capacity = 0;
}

NxStream& MemoryWriteBuffer::storeBuffer(const void* buffer, NxU32 n) {
    if (n == 0) return *this;
    // A count that would wrap the 32-bit size stores nothing.
    if (n > 0xFFFFFFFFu - 4096u - size) return *this;
    if (size + n > capacity) {
        // At least double: a stream of many small stores then copies each
        // byte a bounded number of times instead of once per 4096 bytes.
        const uint64_t doubled = 2 * uint64_t(capacity);
        capacity = NxU32(std::min<uint64_t>(std::max<uint64_t>(size + n + 4096, doubled), 0xFFFFFFFFu));
        NxU8* grown = new NxU8[capacity];
        if (bytes != nullptr) {
            std::memcpy(grown, bytes, size);
            delete[] bytes;
        }
        bytes = grown;
    }
    std::memcpy(bytes + size, buffer, n);
    size += n;
    return *this;
}

namespace {

// Copies n bytes from the read position, or zeros when fewer remain.
void take(const NxU8*& position, const NxU8* end, void* destination, NxU32 n) {
    if (static_cast<size_t>(end - position) < n) {
        std::memset(destination, 0, n);
        position = end;
        return;
    }
    std::memcpy(destination, position, n);
    position += n;
}

template <typename T>
T takeValue(const NxU8*& position, const NxU8* end) {
    T value;
    take(position, end, &value, sizeof value);
    return value;
}

}  // namespace

NxU8 MemoryReadBuffer::readByte() const { return takeValue<NxU8>(position, end); }
NxU16 MemoryReadBuffer::readWord() const { return takeValue<NxU16>(position, end); }
NxU32 MemoryReadBuffer::readDword() const { return takeValue<NxU32>(position, end); }
NxF32 MemoryReadBuffer::readFloat() const { return takeValue<NxF32>(position, end); }
NxF64 MemoryReadBuffer::readDouble() const { return takeValue<NxF64>(position, end); }
void MemoryReadBuffer::readBuffer(void* destination, NxU32 n) const { take(position, end, destination, n); }
