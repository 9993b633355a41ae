#pragma once
// The two in-memory streams that carry cooked meshes from the cooking library
// to the SDK: MemoryWriteBuffer collects the cooked bytes, MemoryReadBuffer
// hands them back. Both live only inside one cooking operation
// (PhysXWrapper::cookConvexShape / cookTriangleMeshShape). Values are stored
// as their bytes lie in memory: the same process writes and reads them.

#include "platform/physx/nx_stream.h"

// Appends every store to one growing block; reads answer zero.
class MemoryWriteBuffer : public NxStream {
public:
    MemoryWriteBuffer() = default;
    MemoryWriteBuffer(const MemoryWriteBuffer&) = delete;
    MemoryWriteBuffer& operator=(const MemoryWriteBuffer&) = delete;
    ~MemoryWriteBuffer() override;

    NxU8 readByte() const override { return 0; }
    NxU16 readWord() const override { return 0; }
    NxU32 readDword() const override { return 0; }
    NxF32 readFloat() const override { return 0.0f; }
    NxF64 readDouble() const override { return 0.0; }
    void readBuffer(void*, NxU32) const override {}

    NxStream& storeByte(NxU8 b) override { return storeBuffer(&b, sizeof b); }
    NxStream& storeWord(NxU16 w) override { return storeBuffer(&w, sizeof w); }
    NxStream& storeDword(NxU32 d) override { return storeBuffer(&d, sizeof d); }
    NxStream& storeFloat(NxF32 f) override { return storeBuffer(&f, sizeof f); }
    NxStream& storeDouble(NxF64 f) override { return storeBuffer(&f, sizeof f); }
    // When n more bytes would not fit, grows the block to size + n + 4096
    // bytes or to twice its capacity, whichever is more.
    NxStream& storeBuffer(const void* buffer, NxU32 n) override;

    // Frees the block (the cooking operations do so as soon as the SDK has
    // its own copy of the mesh).
    void clear();

    NxU32 size = 0;            // bytes written so far
    NxU32 capacity = 0;        // bytes allocated
    NxU8* bytes = nullptr;     // owned; null until the first store that needs room
};

// Reads the bytes a MemoryWriteBuffer wrote. It is given their count and
// never reads past it: a read beyond the end answers zero (a block is zero
// filled) and leaves the position at the end, so that a truncated stream
// fails the SDK's own checks instead of reading foreign memory.
class MemoryReadBuffer : public NxStream {
public:
    MemoryReadBuffer(const NxU8* data, NxU32 size) : position(data), end(data + size) {}

    NxU8 readByte() const override;
    NxU16 readWord() const override;
    NxU32 readDword() const override;
    NxF32 readFloat() const override;
    NxF64 readDouble() const override;
    void readBuffer(void* destination, NxU32 n) const override;

    NxStream& storeByte(NxU8) override { return *this; }
    NxStream& storeWord(NxU16) override { return *this; }
    NxStream& storeDword(NxU32) override { return *this; }
    NxStream& storeFloat(NxF32) override { return *this; }
    NxStream& storeDouble(NxF64) override { return *this; }
    NxStream& storeBuffer(const void*, NxU32) override { return *this; }

    mutable const NxU8* position;  // the next byte to read; not owned
    const NxU8* end;               // one past the last readable byte
};
