#pragma once
// Node names carry their roles in single letters at fixed positions.

#include <cstring>

// The character at position (from 0) of name, or '\0' when the name is too
// short to have one, which matches no letter the import looks for.
inline char nameLetter(const char* name, size_t position) {
    return name != nullptr && std::strlen(name) > position ? name[position] : '\0';
}
