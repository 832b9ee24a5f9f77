// The three passes over a layer: values, lists, raw; the first fault ends the check.
#include "gitconfig/validate_git_settings.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "core/unicode_text.hpp"
#include "core/url_password.hpp"
#include "gitconfig/raw_key_check.hpp"
#include "gitconfig/settings_table.hpp"

namespace morvik::gitconfig {

namespace {

bool is_one_line(std::string_view text) {
    return text.find_first_of(std::string_view("\0\n\r", 3)) == text.npos;
}

bool is_url_rewrite(const SettingSpec& row) {
    return row.name == "url_rewrites" || row.name == "push_url_rewrites";
}

Result<std::string> clean_value(const std::string& name, const std::string& text) {
    const SettingSpec* row = setting_spec(name);
    if (!row) return fail(fmt::format("unknown setting: {}", name));
    std::string trimmed = trim(text);
    switch (row->kind) {
        case SettingKind::Choice:
            for (auto choice : row->choices)
                if (choice == trimmed) return trimmed;
            return fail(fmt::format("{} must be one of {}", name, fmt::join(row->choices, ", ")));
        case SettingKind::Path:
            if (trimmed.empty()) return fail(fmt::format("{} needs a path", name));
            if (!is_one_line(trimmed)) return fail(fmt::format("{} must be one line", name));
            return trimmed;
        case SettingKind::List:
            break;
    }
    return fail(fmt::format("{} is a list", name));
}

Status check_url_rewrite(const std::string& entry) {
    auto arrow = entry.find("->");
    if (arrow == std::string::npos || trim(entry.substr(0, arrow)).empty() ||
        trim(entry.substr(arrow + 2)).empty())
        return fail(fmt::format("a URL rewrite is “from -> to”: {}", entry));
    if (has_url_password(entry))
        return fail("a URL rewrite can't hold a password: Morvik never stores credentials");
    return {};
}

Result<ListValue> clean_list(const std::string& name, const ListValue& list, LayerLevel level) {
    const SettingSpec* row = setting_spec(name);
    if (!row) return fail(fmt::format("unknown setting: {}", name));
    if (row->kind != SettingKind::List) return fail(fmt::format("{} is not a list", name));
    if (level != LayerLevel::Morvik && row->morvik_only)
        return fail(fmt::format("{} is set at the Morvik level only", name));
    ListValue cleaned{list.mode, {}};
    for (const auto& entry : list.entries) {
        std::string cut = trim_end(entry);
        if (!is_one_line(cut)) return fail(fmt::format("{} must be one line", name));
        if (trim(cut).empty()) continue;
        if (is_url_rewrite(*row))
            if (auto rewrite = check_url_rewrite(cut); !rewrite) return std::unexpected(rewrite.error());
        cleaned.entries.push_back(std::move(cut));
    }
    return cleaned;
}

Status check_raw_entry(const std::string& key, const std::string& text) {
    if (auto allowed = check_raw_key(key); !allowed) return allowed;
    if (!is_one_line(text)) return fail(fmt::format("{} must be one line", key));
    if (has_url_password(key) || has_url_password(text))
        return fail(fmt::format("{} can't hold a password: Morvik never stores credentials",
                                hide_url_passwords(key)));
    return {};
}

}  // namespace

Result<GitSettings> validate_git_settings(const GitSettings& layer, LayerLevel level) {
    GitSettings cleaned;
    for (const auto& [name, text] : layer.values) {
        auto value = clean_value(name, text);
        if (!value) return std::unexpected(value.error());
        cleaned.values.emplace(name, std::move(*value));
    }
    for (const auto& [name, list] : layer.lists) {
        auto value = clean_list(name, list, level);
        if (!value) return std::unexpected(value.error());
        cleaned.lists.emplace(name, std::move(*value));
    }
    for (const auto& [given_key, text] : layer.raw) {
        std::string key = trim(given_key);
        if (auto checked = check_raw_entry(key, text); !checked) return std::unexpected(checked.error());
        cleaned.raw.insert_or_assign(std::move(key), trim(text));
    }
    return cleaned;
}

}  // namespace morvik::gitconfig
