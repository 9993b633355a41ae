#pragma once
// File names that come from a level file (texture names, model names) become
// paths under "textures/" and "models/"; such a name must not lead the game
// to open files outside those folders.

#include <string>

// True when the name has a ".." component, with either '/' or '\' as the
// separator (a level may have been written on either kind of system).
inline bool leavesFolder(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}
