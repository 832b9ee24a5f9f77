// Claim keys by what a folder is: one repository must not run two changing operations at once
// however it is reached, and its linked worktrees share one bound on its reads.
#include "jobs/claim_key.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>

#include "git/opening/git_folder_location.hpp"

namespace morvik::jobs {

namespace fs = std::filesystem;

namespace {

std::string text_key(const std::string& path) {
    if (path.empty()) return "text:";
    std::error_code ec;
    auto absolute = fs::absolute(path, ec);
    if (ec) return "text:" + path;
    auto resolved = fs::weakly_canonical(absolute, ec);
    if (ec) return "text:" + path;
    std::string key = resolved.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return "text:" + key;
}

// Device and inode of an existing folder (following links); none for anything else.
std::optional<std::string> inode_key(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return fmt::format("inode:{}:{}", static_cast<unsigned long long>(info.st_dev),
                       static_cast<unsigned long long>(info.st_ino));
}

}  // namespace

std::vector<std::string> keys_before_a_repository(const std::string& path) {
    std::vector<std::string> keys{text_key(path)};
    if (auto own = path.empty() ? std::nullopt : inode_key(path)) keys.push_back(std::move(*own));
    return keys;
}

ClaimKeys claim_keys(const std::string& path) {
    if (path.empty()) return {text_key(path), text_key(path)};
    auto own = inode_key(path);
    if (!own) return {text_key(path), text_key(path)};
    auto folders = git::locate_git_folders(path);
    if (!folders || !*folders) return {*own, *own};
    auto git = inode_key((*folders)->git);
    if (!git) return {*own, *own};
    auto common = inode_key((*folders)->common);
    return {*git, common.value_or(*git)};
}

}  // namespace morvik::jobs
