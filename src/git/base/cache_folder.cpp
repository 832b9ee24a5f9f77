// The cached files' folder and names: FNV-1a of the common folder's path, which stays the same for
// the same repository; each file names its repository inside too, against a clash.
#include "git/base/cache_folder.hpp"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

#include "core/logging.hpp"
#include "core/write_atomic.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

struct State {
    std::mutex lock;
    std::optional<fs::path> folder;
    std::atomic<std::uint64_t> generation{0};
    std::mutex writing;  // one writer per process: writers of one file would share its temporary file
};

State& state() {
    static State cached;
    return cached;
}

bool is_there(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

void set_cache_folder(std::optional<fs::path> folder) {
    std::lock_guard guard(state().lock);
    state().folder = std::move(folder);
    ++state().generation;
}

std::uint64_t cache_folder_generation() {
    return state().generation;
}

std::optional<fs::path> cache_file_of(git_repository* repo, std::string_view kind) {
    std::optional<fs::path> folder;
    {
        std::lock_guard guard(state().lock);
        folder = state().folder;
    }
    if (!folder) return std::nullopt;
    std::string common = git_repository_commondir(repo);
    if (is_there(fs::path(common) / "shallow") || is_there(fs::path(common) / "info" / "grafts"))
        return std::nullopt;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : common) h = (h ^ c) * 0x100000001b3ULL;
    return *folder / fmt::format("{:016x}.{}", h, kind);
}

void write_cache_file(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    if (fs::create_directories(path.parent_path(), error))
        fs::permissions(path.parent_path(), fs::perms::owner_all, error);
    std::lock_guard guard(state().writing);
    if (auto written = write_atomic(path, bytes); !written)
        log_warn("morvik_lib::git", "could not keep what was read of the commits: {}", written.error());
}

}  // namespace morvik::git
