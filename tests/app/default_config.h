#pragma once
// The config.ini that a run without one writes, byte for byte
// (tests/app/data/default_config.ini), and the settings such a run keeps.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/settings.h"

inline std::string defaultConfigText() {
    std::ifstream in(std::string(KUVO_TEST_DATA) + "/default_config.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every field loadConfig sets, at its default.
inline void expectDefaults(const Settings& record) {
    EXPECT_EQ(record.flags, DEFAULT_FLAGS);
    EXPECT_EQ(record.mipmapMode, 2);
    EXPECT_EQ(record.renderMode, 0);
    EXPECT_EQ(record.width, 1024u);
    EXPECT_EQ(record.height, 768u);
    EXPECT_EQ(record.aspect, 1024.0f / 768.0f);
    EXPECT_EQ(record.depth, 32u);
    EXPECT_EQ(record.frequency, 60u);
}
