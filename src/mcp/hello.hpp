// What the bridge tells the agent endpoint about the agent, in its first line.
#pragma once

#include <optional>
#include <string>

namespace morvik::mcp {

struct Hello {
    std::optional<std::string> agent;    // AI_AGENT
    std::optional<std::string> folder;   // the bridge's working folder
    std::optional<std::string> session;  // CLAUDE_CODE_SESSION_ID
};

// The agent and session from AI_AGENT and CLAUDE_CODE_SESSION_ID (absent when unset, empty or
// not UTF-8; taken as they are otherwise), and the working folder as text with ill-formed UTF-8
// replaced by U+FFFD (absent when it cannot be read).
Hello hello_from_environment();

// {"morvik-hello":{"agent":…,"folder":…,"session":…}} as compact JSON with null for an absent
// value, then a line feed.
std::string hello_line(const Hello& hello);

}  // namespace morvik::mcp
