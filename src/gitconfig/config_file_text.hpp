// The text of a generated configuration file, laid out as libgit2's configuration writer lays out
// the same sets (section headers, a tab before each entry, quoting and escapes), so that the files
// read the same whoever wrote them. Written by the program itself because libgit2 1.5.1's
// multi-valued set takes a regular expression whose match data it never frees.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "gitconfig/config_entries.hpp"

namespace morvik::gitconfig {

// Refuses a key libgit2 would refuse: "invalid config item name '{key}'".
Status check_config_item_name(const std::string& key);

// `start` followed by the entries applied in order: an entry with `append` adds one more value of
// its key, any other replaces the key's one value (a key set twice keeps the later value). An
// entry joins the first section of its name (section ignoring ASCII case, subsection exactly) or
// starts a new one at the end. Keys must have passed check_config_item_name.
std::string config_file_text(std::string_view start, const std::vector<ConfigEntry>& entries);

}  // namespace morvik::gitconfig
