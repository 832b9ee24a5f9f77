// Merging settings layers: values replace, lists add or replace, raw keys replace by git key.
#include "gitconfig/merge_git_settings.hpp"

#include "gitconfig/config_key.hpp"

namespace morvik::gitconfig {

namespace {

void merge_lists(std::map<std::string, std::vector<std::string>>& merged,
                 const std::map<std::string, ListValue>& lists) {
    for (const auto& [name, list] : lists) {
        auto& entries = merged[name];
        if (list.mode == ListMode::Replace) entries.clear();
        entries.insert(entries.end(), list.entries.begin(), list.entries.end());
    }
}

void merge_raw(std::map<std::string, std::string>& merged, const std::map<std::string, std::string>& raw) {
    for (const auto& [key, value] : raw) {
        std::erase_if(merged, [&](const auto& entry) { return same_config_key(entry.first, key); });
        merged.emplace(key, value);
    }
}

}  // namespace

GitSettings base_git_settings() {
    return {};
}

MergedGitSettings merge_git_settings(std::span<const GitSettings> layers) {
    MergedGitSettings merged;
    for (const auto& layer : layers) {
        for (const auto& [name, value] : layer.values) merged.values.insert_or_assign(name, value);
        merge_lists(merged.lists, layer.lists);
        merge_raw(merged.raw, layer.raw);
    }
    std::erase_if(merged.lists, [](const auto& entry) { return entry.second.empty(); });
    return merged;
}

}  // namespace morvik::gitconfig
