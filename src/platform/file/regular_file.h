#pragma once
// Opening one of the game's files for reading: the shader sources, the
// textures, the level and the models (and the settings) all come through here.
//
// The game reads its files from the working directory, where anything may
// stand in a file's place. A plain fopen of a FIFO waits in the kernel for a
// writer that never comes, before the window can answer Esc or its close
// button; a directory or a device holds nothing to load either. So the path
// is opened without blocking, the descriptor is checked, and only a regular
// file (or a symbolic link to one) becomes a stream. When there is none, the
// caller learns why and prints its own line. Any thread; no state.

#include <cstdio>

// Why openRegularFile gave no stream.
enum class OpenFailure {
    None,         // a stream was opened
    Missing,      // nothing there: no such file or folder, or a link to nothing
    NotRegular,   // a FIFO, a directory, a device or a socket is in the file's place
    Other,        // the open or its check failed otherwise (errno says why)
};

// A stream reading path from its start, with ordinary blocking reads, or null
// with *why (when given) saying why. After Other, errno is the failed call's.
// The descriptor is closed on exec, and a terminal never becomes the
// process's controlling terminal by being opened here.
FILE* openRegularFile(const char* path, OpenFailure* why = nullptr);
