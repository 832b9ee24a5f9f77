// The fixed table of the thirteen Git settings the program knows.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace morvik::gitconfig {

enum class SettingKind { Choice, Path, List };

struct SettingSpec {
    std::string_view name;  // the key in a layer's `values` or `lists`
    // The git configuration key it becomes; for the two URL rewrite rows only the last part of
    // url.<to>.insteadOf or url.<to>.pushInsteadOf.
    std::string_view key;
    SettingKind kind;
    std::vector<std::string_view> choices;  // a choice row's accepted values, in order
    bool over = false;                      // its entry goes over the repository's own configuration file
    bool morvik_only = false;               // it may stand in the Morvik-level layer only
};

// Every row, in table order.
std::span<const SettingSpec> settings_table();

// The row whose name equals the text byte for byte, or null.
const SettingSpec* setting_spec(std::string_view name);

}  // namespace morvik::gitconfig
