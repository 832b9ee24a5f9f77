// The cached nodes files: read with the bounded reader, checked against the pack files, and held in
// memory for the few repositories opened last.
#include "git/commits/commit_node_cache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

#include "core/logging.hpp"
#include "core/read_bounded_file.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// About 45 bytes a commit: a history of four million commits fits.
constexpr std::uint64_t largest_file = 192ull << 20;
constexpr std::uint32_t most_commits = 4'000'000;
constexpr std::size_t cached_in_memory = 4;
constexpr std::string_view kind = "nodes";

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

struct Memory {
    std::mutex lock;
    std::uint64_t generation = 0;  // of the cached files' folder the tables were read under
    std::list<Loaded> loaded;      // the most recently used first
};

Memory& memory() {
    static Memory cached;
    return cached;
}

// Called with the lock held: a new start forgets what was read.
std::list<Loaded>& loaded() {
    Memory& m = memory();
    if (m.generation != cache_folder_generation()) {
        m.loaded.clear();
        m.generation = cache_folder_generation();
    }
    return m.loaded;
}

bool packs_remain(const CommitNodesTable& table) {
    fs::path packs = fs::path(table.common) / "objects" / "pack";
    return std::all_of(table.packs.begin(), table.packs.end(), [&](const std::string& name) {
        std::error_code error;
        return name.find('/') == std::string::npos && fs::exists(packs / name, error);
    });
}

std::shared_ptr<const CommitNodesTable> remembered(const std::string& common, const FileIdentity& file) {
    std::lock_guard guard(memory().lock);
    auto& tables = loaded();
    auto at = std::find_if(tables.begin(), tables.end(), [&](const Loaded& l) { return l.common == common; });
    if (at == tables.end() || !(at->file == file)) return nullptr;
    tables.splice(tables.begin(), tables, at);
    return tables.front().table;
}

void remember(const std::string& common, const FileIdentity& file,
              std::shared_ptr<const CommitNodesTable> table) {
    std::lock_guard guard(memory().lock);
    auto& tables = loaded();
    tables.remove_if([&](const Loaded& l) { return l.common == common; });
    tables.push_front({common, file, std::move(table)});
    if (tables.size() > cached_in_memory) tables.pop_back();
}

std::shared_ptr<const CommitNodesTable> read_table(const fs::path& path, const std::string& common) {
    auto bytes = read_bounded_file(path, largest_file);
    if (!bytes) {
        log_warn("morvik_lib::git", "ignoring cached commit nodes: {}", bytes.error());
        return nullptr;
    }
    if (!*bytes) return nullptr;
    auto table = decode_commit_nodes(**bytes);
    // Damaged, of another version, or (a clash of names) of another repository: written anew later.
    if (!table || table->common != common) return nullptr;
    return std::make_shared<const CommitNodesTable>(std::move(*table));
}

}  // namespace

bool may_cache_commit_nodes(git_repository* repo) {
    return cache_file_of(repo, kind).has_value();
}

std::shared_ptr<const CommitNodesTable> commit_node_cache(git_repository* repo) {
    auto path = cache_file_of(repo, kind);
    if (!path) return nullptr;
    std::string common = git_repository_commondir(repo);
    auto file = identity_of(*path);
    if (!file) return nullptr;
    auto table = remembered(common, *file);
    if (!table) {
        table = read_table(*path, common);
        if (!table) return nullptr;
        remember(common, *file, table);
    }
    // A pack gone takes commits with it that the file may still name.
    return packs_remain(*table) ? table : nullptr;
}

void cache_commit_nodes(git_repository* repo, CommitNodesTable table) {
    auto path = cache_file_of(repo, kind);
    if (!path || table.size() > most_commits) return;
    std::string bytes = encode_commit_nodes(table);
    if (bytes.size() > largest_file) return;
    write_cache_file(*path, bytes);
    // What was just written needs no reading back in this process.
    if (auto file = identity_of(*path))
        remember(table.common, *file, std::make_shared<const CommitNodesTable>(std::move(table)));
}

}  // namespace morvik::git
