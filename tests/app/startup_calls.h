#pragma once
// The calls that the game's start-up and shutdown make to the window layer
// and to the physics SDK, seen from outside the game. The start-up test
// program is linked with --wrap for each of them (tests/app/CMakeLists.txt),
// so every such call made anywhere in the game's library reaches a wrapper in
// startup_calls.cpp, which writes the call down together with what the game
// had standing at that moment, and then makes it.

#include <string>
#include <vector>

#include "platform/glfw/glfw2.h"

namespace startupcalls {

struct Call {
    std::string name;          // the function called, such as "setKeyCallback"
    bool given = false;        // a callback given (a setter), or the pointer named (enable, disable)
    // What stood when the call was made:
    bool camera = false;       // `camera` and `mouseCamera`, which mouse look turns
    bool hudTexts = false;     // `messageText` and `fpsText`, which the keys write to
    bool windowOpen = false;
    bool cookingOpen = false;  // the cooking library initialised
    int scenes = -1;           // scenes the physics SDK holds; -1 without an SDK
};

// Every call written down since the last clear, in order.
std::vector<Call>& calls();
// The position of the first call of that name, or -1.
int first(const std::string& name);
// The mouse-position callback given last.
glfw2::MousePosFun mousePosCallback();

}  // namespace startupcalls
