// Modes of agent access and the rules that map tool groups and tools to them.
#pragma once

#include <map>
#include <string>

#include "core/json_record.hpp"

namespace morvik::agent {

// Ordered: off < ask < allow. Comparisons between modes rely on this order.
enum class Mode { Off, Ask, Allow };

constexpr auto json_shape(json::Tag<Mode>) {
    return json::choices<Mode>("Mode", {{"off", Mode::Off}, {"ask", Mode::Ask}, {"allow", Mode::Allow}});
}

// A group or tool name to its mode, in ascending byte order of the names. Names read from the
// stored file are kept as they are, even when they name nothing.
using Rules = std::map<std::string, Mode>;

// One mode for each of the grouped tools, by tool name; empty for a repository not in the library.
using EffectiveRules = std::map<std::string, Mode>;

}  // namespace morvik::agent
