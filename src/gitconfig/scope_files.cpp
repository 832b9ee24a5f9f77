// Writing one scope's generated files: pattern files, the main file, the over file.
#include "gitconfig/scope_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <git2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/libgit2_init.hpp"

namespace morvik::gitconfig {

namespace {

std::string os_message(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

Status create_with_header(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(fmt::format("could not write {}: {}", file.string(), os_message(errno)));
    ssize_t written = ::write(fd, generated_file_header.data(), generated_file_header.size());
    int write_error = errno;
    if (::close(fd) != 0 && written >= 0) {
        written = -1;
        write_error = errno;
    }
    if (written != static_cast<ssize_t>(generated_file_header.size()))
        return fail(fmt::format("could not write {}: {}", file.string(),
                                os_message(written < 0 ? write_error : EIO)));
    return {};
}

Status apply_entry(git_config* config, const ConfigEntry& entry, const std::filesystem::path& file) {
    int rc = entry.append ? git_config_set_multivar(config, entry.key.c_str(), "^$", entry.value.c_str())
                          : git_config_set_string(config, entry.key.c_str(), entry.value.c_str());
    if (rc < 0)
        return fail(fmt::format("could not write {} into {}: {}", entry.key, file.string(),
                                git::take_git_error(rc).message));
    return {};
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
    git::ensure_libgit2_initialised();
    auto temporary = target;
    temporary.replace_extension(".gitconfig.tmp");
    remove_quietly(temporary);
    if (auto created = create_with_header(temporary); !created) return created;
    {
        git_config* raw = nullptr;
        if (int rc = git_config_open_ondisk(&raw, temporary.c_str()); rc < 0)
            return fail(
                fmt::format("could not write {}: {}", temporary.string(), git::take_git_error(rc).message));
        git::Config config{raw};
        for (const auto& entry : entries)
            if (auto applied = apply_entry(config.get(), entry, temporary); !applied) return applied;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) return fail(fmt::format("could not write {}: {}", target.string(), error.message()));
    return {};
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
