#pragma once
// Node names carry their roles in single letters at fixed positions.

#include <cstddef>
#include <cstring>

// The shortest names whose role can be read from them; the import skips a
// node with a shorter name. A mesh actor's name holds its two-character tag;
// a trigger zone's its 'T', its shape letter and its tag (the callback key
// between them may be empty); a model placement's 'M', 'L', three letters, a
// model name of at least one character and its tag.
constexpr size_t MESH_ACTOR_NAME_MIN = 2;
constexpr size_t TRIGGER_NAME_MIN = 4;
constexpr size_t PLACEMENT_NAME_MIN = 8;

// The character at position (from 0) of name, or '\0' when the name is too
// short to have one, which matches no letter the import looks for.
inline char nameLetter(const char* name, size_t position) {
    return name != nullptr && std::strlen(name) > position ? name[position] : '\0';
}
