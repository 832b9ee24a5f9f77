// A small library and rule literals shared by the agent access tests.
#pragma once

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"

namespace morvik::agent::test {

constexpr Mode off = Mode::Off;
constexpr Mode ask = Mode::Ask;
constexpr Mode allow = Mode::Allow;

// Profile "Work" with repository api in project "Apps" and tools without a project; profile
// "Home" with notes.
inline AccessLibrary sample_library() {
    AccessLibrary library;
    library.profiles = {{"p1", "Work"}, {"p2", "Home"}};
    library.projects = {{"j1", "Apps"}};
    library.repos = {
        {"r1", "p1", "j1", "api"}, {"r2", "p1", std::nullopt, "tools"}, {"r3", "p2", std::nullopt, "notes"}};
    return library;
}

}  // namespace morvik::agent::test
