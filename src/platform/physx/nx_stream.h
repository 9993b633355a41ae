#pragma once
// The two interfaces the game implements for the physics layer: the byte
// stream that carries cooked meshes, and the output stream that receives the
// layer's errors, warnings and messages.

#include "platform/physx/nx_foundation.h"

// A byte stream. Values are stored and read as their bytes lie in memory. The
// read operations are const and still advance the read position.
class NxStream {
public:
    virtual ~NxStream() = default;
    virtual NxU8 readByte() const = 0;
    virtual NxU16 readWord() const = 0;
    virtual NxU32 readDword() const = 0;
    virtual NxF32 readFloat() const = 0;
    virtual NxF64 readDouble() const = 0;
    virtual void readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeByte(NxU8 b) = 0;
    virtual NxStream& storeWord(NxU16 w) = 0;
    virtual NxStream& storeDword(NxU32 d) = 0;
    virtual NxStream& storeFloat(NxF32 f) = 0;
    virtual NxStream& storeDouble(NxF64 f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
};

// Receives the layer's diagnostics, on the thread that made the call that
// failed (the main thread in this game).
class NxUserOutputStream {
public:
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
    virtual ~NxUserOutputStream() = default;
};

// Forwards a formatted message to an output stream that may be null.
void nxReportError(NxUserOutputStream* out, NxErrorCode code, const char* file, int line,
                   const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;
