// The cached nodes files: mapped read-only (bounded in size), checked whole once, checked against
// the pack files, and their mappings held for the repositories opened last. A file replaced under a
// mapping leaves the mapping on the old file: write_atomic renames a new one into place.
#include "git/commits/commit_node_cache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

#include "git/base/object_id_table.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// About 45 bytes a commit: a history of four million commits fits.
constexpr std::uint64_t largest_file = 192ull << 20;
constexpr std::uint32_t most_commits = 4'000'000;
// Mappings cost address space and the page cache's pages, not the heap.
constexpr std::size_t cached_in_memory = 8;
constexpr std::string_view kind = "nodes";

struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<FileIdentity> identity_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identity_of(info);
}

struct Loaded {
    std::string common;
    FileIdentity file;
    std::shared_ptr<const CommitNodesView> table;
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

bool packs_remain(const CommitNodesView& table) {
    fs::path packs = fs::path(table.common()) / "objects" / "pack";
    return std::all_of(table.packs().begin(), table.packs().end(), [&](const std::string& name) {
        std::error_code error;
        return name.find('/') == std::string::npos && fs::exists(packs / name, error);
    });
}

std::shared_ptr<const CommitNodesView> remembered(const std::string& common, const FileIdentity& file) {
    std::lock_guard guard(memory().lock);
    auto& tables = loaded();
    auto at = std::find_if(tables.begin(), tables.end(), [&](const Loaded& l) { return l.common == common; });
    if (at == tables.end() || !(at->file == file)) return nullptr;
    tables.splice(tables.begin(), tables, at);
    return tables.front().table;
}

void remember(const std::string& common, const FileIdentity& file,
              std::shared_ptr<const CommitNodesView> table) {
    std::lock_guard guard(memory().lock);
    auto& tables = loaded();
    tables.remove_if([&](const Loaded& l) { return l.common == common; });
    tables.push_front({common, file, std::move(table)});
    if (tables.size() > cached_in_memory) tables.pop_back();
}

// The mapped file with the identity it was mapped under; none when it is not there, not a regular
// file, too large, damaged, of another version, or (a clash of names) of another repository.
struct Mapped {
    FileIdentity file;
    std::shared_ptr<const CommitNodesView> table;
};

std::optional<Mapped> map_table(const fs::path& path, const std::string& common) {
    auto mapped = MappedFile::open(path, 0);
    if (!mapped || mapped->size() > largest_file) return std::nullopt;
    FileIdentity file = identity_of(mapped->info());
    auto kept = std::make_shared<const MappedFile>(std::move(*mapped));
    std::string_view bytes(reinterpret_cast<const char*>(kept->bytes()), kept->size());
    auto table = CommitNodesView::open(bytes, kept);
    if (!table || table->common() != common) return std::nullopt;
    return Mapped{file, std::make_shared<const CommitNodesView>(std::move(*table))};
}

}  // namespace

bool may_cache_commit_nodes(git_repository* repo) {
    return cache_file_of(repo, kind).has_value();
}

std::shared_ptr<const CommitNodesView> commit_node_cache(git_repository* repo) {
    auto path = cache_file_of(repo, kind);
    if (!path) return nullptr;
    std::string common = git_repository_commondir(repo);
    auto file = identity_of(*path);
    if (!file) return nullptr;
    auto table = remembered(common, *file);
    if (!table) {
        auto mapped = map_table(*path, common);
        if (!mapped) return nullptr;
        table = mapped->table;
        remember(common, mapped->file, table);
    }
    // A pack gone takes commits with it that the file may still name.
    return packs_remain(*table) ? table : nullptr;
}

void cache_commit_nodes(git_repository* repo, CommitNodesTable table) {
    auto path = cache_file_of(repo, kind);
    if (!path || table.size() > most_commits) return;
    std::string bytes = encode_commit_nodes(table);
    std::string common = std::move(table.common);
    table = {};  // gone before the file is written: a large history would hold it twice
    if (bytes.size() > largest_file) return;
    write_cache_file(*path, bytes);
    bytes = {};
    // The next reader maps what was written: the table and its bytes leave the heap here.
    if (auto mapped = map_table(*path, common)) remember(common, mapped->file, mapped->table);
}

}  // namespace morvik::git
