/*
 * Formats diagnostics for the game's output stream; with no stream, they are dropped.
 */
#include "platform/physx/nx_stream.h"

#include <cstdarg>
#include <cstdio>

void nxReportError(NxUserOutputStream* out, NxErrorCode code, const char* file, int line,
                   const char* format, ...) {
    if (out == nullptr) return;
    char message[512];
    va_list args;
    va_start(args, format);
    // Messages longer than 511 characters are cut short but stay null-terminated.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    out->reportError(code, message, file, line);
}
