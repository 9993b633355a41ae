#pragma once
// The config.ini that a run without one writes, byte for byte
// (tests/app/data/default_config.ini).

#include <fstream>
#include <sstream>
#include <string>

inline std::string defaultConfigText() {
    std::ifstream in(std::string(KUVO_TEST_DATA) + "/default_config.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
