// Writing one scope's generated files: pattern files, the main file, the over file.
#include "gitconfig/scope_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "gitconfig/config_file_text.hpp"

namespace morvik::gitconfig {

namespace {

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

std::filesystem::path generated_folder(const std::filesystem::path& data_folder) {
    return data_folder / "git-config";
}

std::string scope_file_stem(std::string_view repo_id) {
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    };
    if (!repo_id.empty() && repo_id != "morvik" && std::ranges::all_of(repo_id, plain))
        return std::string(repo_id);
    std::string stem = "~";
    for (unsigned char c : repo_id) stem += fmt::format("{:02x}", c);
    return stem;
}

Status write_config_file(const std::filesystem::path& target, const std::vector<ConfigEntry>& entries) {
    for (const auto& entry : entries)
        if (auto checked = check_config_item_name(entry.key); !checked)
            return fail(
                fmt::format("could not write {} into {}: {}", entry.key, target.string(), checked.error()));
    return write_atomic(target, config_file_text(generated_file_header, entries));
}

Result<std::optional<std::string>> write_pattern_file(const std::filesystem::path& folder,
                                                      std::string_view stem, std::string_view setting,
                                                      const MergedGitSettings& merged) {
    auto path = folder / fmt::format("{}.{}", stem, setting);
    auto list = merged.lists.find(std::string(setting));
    if (list == merged.lists.end()) {
        remove_quietly(path);
        return std::nullopt;
    }
    std::string text = fmt::format("{}\n", fmt::join(list->second, "\n"));
    if (auto written = write_atomic(path, text); !written) return std::unexpected(written.error());
    if (!is_valid_utf8(path.string()))
        return fail(fmt::format("{} is not valid UTF-8, which libgit2 needs", path.string()));
    return path.string();
}

Result<ScopeFiles> write_scope_files(const std::filesystem::path& folder, std::string_view stem,
                                     const MergedGitSettings& merged) {
    auto ignore = write_pattern_file(folder, stem, "ignore", merged);
    if (!ignore) return std::unexpected(ignore.error());
    auto attributes = write_pattern_file(folder, stem, "attributes", merged);
    if (!attributes) return std::unexpected(attributes.error());
    auto entries = config_entries(merged, *ignore, *attributes);
    ScopeFiles scope;
    scope.files.gitconfig = folder / fmt::format("{}.gitconfig", stem);
    if (auto written = write_config_file(*scope.files.gitconfig, entries.main); !written)
        return std::unexpected(written.error());
    auto over = folder / fmt::format("{}.over.gitconfig", stem);
    if (entries.over.empty()) {
        remove_quietly(over);
    } else {
        if (auto written = write_config_file(over, entries.over); !written)
            return std::unexpected(written.error());
        scope.files.over = over;
    }
    scope.main = std::move(entries.main);
    return scope;
}

}  // namespace morvik::gitconfig
