// A repository's Git settings: its layers merged over the built-in base layer, nearest layer winning.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "gitconfig/git_settings.hpp"

namespace morvik::gitconfig {

struct MergedGitSettings {
    std::map<std::string, std::string> values;              // the innermost value of each name
    std::map<std::string, std::vector<std::string>> lists;  // after every mode; no empty list
    std::map<std::string, std::string> raw;                 // one entry per git key, innermost spelling
    friend bool operator==(const MergedGitSettings&, const MergedGitSettings&) = default;
};

// The layer under every other one. Empty on this platform: autocrlf=true is a Windows default, and
// a Linux checkout keeps its line ends unless the user asks otherwise.
GitSettings base_git_settings();

// Merges the layers, outermost first. Never fails and knows no settings table: an unknown name
// or key passes through.
MergedGitSettings merge_git_settings(std::span<const GitSettings> layers);

}  // namespace morvik::gitconfig
