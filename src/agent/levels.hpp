// What each level stands for: the mode of every grouped tool, and the rules stored for it.
#pragma once

#include <string_view>

#include "agent/level.hpp"
#include "agent/mode.hpp"

namespace morvik::agent {

// The mode the tool gets at the level; off for a name outside the groups.
Mode level_mode(Level level, std::string_view tool);

// The rules of the level: one key per group whose tools share a mode, else one key per tool of
// that group. Every grouped tool is named exactly once, so a level set for a repository overrides
// every wider scope there.
Rules expand_level(Level level);

// The name the command interface knows the expansion by.
inline Rules level_rules(Level level) {
    return expand_level(level);
}

}  // namespace morvik::agent
