// The kept nodes files: named by a hash of the common git folder, read with the bounded reader,
// checked against the pack files, and held in memory for the few repositories opened last.
#include "git/kept_commit_nodes.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

#include "core/logging.hpp"
#include "core/read_bounded_file.hpp"
#include "core/write_atomic.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// About 45 bytes a commit: a history of four million commits fits.
constexpr std::uint64_t largest_file = 192ull << 20;
constexpr std::uint32_t most_commits = 4'000'000;
constexpr std::size_t kept_in_memory = 4;

struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

struct Loaded {
    std::string common;
    FileIdentity file;
    std::shared_ptr<const CommitNodesTable> table;
};

struct State {
    std::mutex lock;
    std::optional<fs::path> folder;
    std::list<Loaded> loaded;  // the most recently used first
    std::mutex writing;        // one writer per process: they would share the temporary file
};

State& state() {
    static State kept;
    return kept;
}

std::optional<fs::path> folder() {
    std::lock_guard guard(state().lock);
    return state().folder;
}

// FNV-1a of the folder's path: a name that stays the same for the same repository.
fs::path file_for(const fs::path& folder, const std::string& common) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : common) h = (h ^ c) * 0x100000001b3ULL;
    return folder / fmt::format("{:016x}.nodes", h);
}

bool is_there(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool packs_remain(const CommitNodesTable& table) {
    fs::path packs = fs::path(table.common) / "objects" / "pack";
    return std::all_of(table.packs.begin(), table.packs.end(), [&](const std::string& name) {
        return name.find('/') == std::string::npos && is_there(packs / name);
    });
}

std::shared_ptr<const CommitNodesTable> remembered(const std::string& common, const FileIdentity& file) {
    std::lock_guard guard(state().lock);
    auto& loaded = state().loaded;
    auto at = std::find_if(loaded.begin(), loaded.end(), [&](const Loaded& l) { return l.common == common; });
    if (at == loaded.end() || !(at->file == file)) return nullptr;
    loaded.splice(loaded.begin(), loaded, at);
    return loaded.front().table;
}

void remember(const std::string& common, const FileIdentity& file,
              std::shared_ptr<const CommitNodesTable> table) {
    std::lock_guard guard(state().lock);
    auto& loaded = state().loaded;
    loaded.remove_if([&](const Loaded& l) { return l.common == common; });
    loaded.push_front({common, file, std::move(table)});
    if (loaded.size() > kept_in_memory) loaded.pop_back();
}

std::shared_ptr<const CommitNodesTable> read_table(const fs::path& path, const std::string& common) {
    auto bytes = read_bounded_file(path, largest_file);
    if (!bytes) {
        log_warn("morvik_lib::git", "ignoring kept commit nodes: {}", bytes.error());
        return nullptr;
    }
    if (!*bytes) return nullptr;
    auto table = decode_commit_nodes(**bytes);
    // Damaged, of another version, or (a hash clash) of another repository: written anew later.
    if (!table || table->common != common) return nullptr;
    return std::make_shared<const CommitNodesTable>(std::move(*table));
}

}  // namespace

void set_kept_nodes_folder(std::optional<fs::path> folder) {
    std::lock_guard guard(state().lock);
    state().folder = std::move(folder);
    state().loaded.clear();
}

bool may_keep_commit_nodes(git_repository* repo) {
    if (!folder()) return false;
    fs::path common = git_repository_commondir(repo);
    return !is_there(common / "shallow") && !is_there(common / "info" / "grafts");
}

std::shared_ptr<const CommitNodesTable> kept_commit_nodes(git_repository* repo) {
    if (!may_keep_commit_nodes(repo)) return nullptr;
    std::string common = git_repository_commondir(repo);
    fs::path path = file_for(*folder(), common);
    auto file = identity_of(path);
    if (!file) return nullptr;
    auto table = remembered(common, *file);
    if (!table) {
        table = read_table(path, common);
        if (!table) return nullptr;
        remember(common, *file, table);
    }
    // A pack gone takes commits with it that the file may still name.
    return packs_remain(*table) ? table : nullptr;
}

void keep_commit_nodes(git_repository* repo, CommitNodesTable table) {
    auto kept_folder = folder();
    if (!kept_folder || table.size() > most_commits) return;
    std::string bytes = encode_commit_nodes(table);
    if (bytes.size() > largest_file) return;
    std::error_code error;
    // The program's own files are the user's alone.
    if (fs::create_directories(*kept_folder, error))
        fs::permissions(*kept_folder, fs::perms::owner_all, error);
    std::string common = git_repository_commondir(repo);
    fs::path path = file_for(*kept_folder, common);
    std::lock_guard guard(state().writing);
    if (auto written = write_atomic(path, bytes); !written) {
        log_warn("morvik_lib::git", "could not keep commit nodes: {}", written.error());
        return;
    }
    // What was just written needs no reading back in this process.
    if (auto file = identity_of(path))
        remember(common, *file, std::make_shared<const CommitNodesTable>(std::move(table)));
}

}  // namespace morvik::git
