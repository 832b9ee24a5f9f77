// The LFS files of a tree and the stub test.
#include "lfs/lfs_files.hpp"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "core/read_stored_file.hpp"
#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"

namespace morvik::lfs {
namespace {

// Finds the LFS pointer blobs of a git tree and tells whether a working file still holds its
// pointer. lfs_files_of_tree looks in a process-wide cache first; on a miss scan_tree walks the
// tree, and visit_entry turns a blob that parses as a pointer into an LfsFile. The mutex guards
// the cache map only: the lists are shared and const, so a caller may keep one after the cache has
// dropped it.
constexpr std::size_t max_cached_trees = 64;

struct TreeCache {
    std::mutex mutex;
    std::map<std::string, LfsFiles> lists;  // by the tree id's raw bytes
};

TreeCache& tree_cache() {
    static TreeCache cache;
    return cache;
}

// Raw id bytes may include zeros, so the string is built with an explicit length.
std::string oid_key(const git_oid* id) {
    return {reinterpret_cast<const char*>(id->id), GIT_OID_RAWSZ};
}

struct Scan {
    git_repository* repo;
    git_odb* odb;
    std::vector<LfsFile> files;
};

std::optional<LfsPointer> pointer_of_blob(const Scan& scan, const git_oid* id) {
    std::size_t size = 0;
    git_object_t type{};
    if (git_odb_read_header(&size, &type, scan.odb, id) < 0) return std::nullopt;
    // The size is checked before the blob is looked up, so a blob of 1025 bytes is turned away
    // without asking for its content.
    if (size > max_pointer_size) return std::nullopt;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, scan.repo, id) < 0) return std::nullopt;
    git::Blob blob{raw};
    std::string_view content(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                             static_cast<std::size_t>(git_blob_rawsize(blob.get())));
    return parse_pointer(content);
}

int visit_entry(const char* root, const git_tree_entry* entry, void* payload) {
    auto& scan = *static_cast<Scan*>(payload);
    // In a pre-order walk 0 means go on, into subfolders too; a positive answer would skip the
    // entry and a negative one would end the walk.
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) return 0;
    auto pointer = pointer_of_blob(scan, git_tree_entry_id(entry));
    if (!pointer) return 0;
    std::string_view name = git_tree_entry_name(entry);
    if (!is_valid_utf8(name)) return 0;
    // root is empty at the top and ends in "/" below it, so "a/b/" and "c.bin" join to
    // "a/b/c.bin".
    scan.files.push_back(
        {std::string(root) + std::string(name), std::move(*pointer), *git_tree_entry_id(entry)});
    return 0;
}

std::vector<LfsFile> scan_tree(git_repository* repo, const git_tree* tree) {
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo) < 0) {
        git_error_clear();
        return {};
    }
    git::Odb odb{raw};
    Scan scan{repo, odb.get(), {}};
    git_tree_walk(tree, GIT_TREEWALK_PRE, visit_entry, &scan);
    git_error_clear();
    return std::move(scan.files);
}

}  // namespace

LfsFiles lfs_files_of_tree(git_repository* repo, const git_tree* tree) {
    auto key = oid_key(git_tree_id(tree));
    auto& cache = tree_cache();
    {
        std::lock_guard guard(cache.mutex);
        if (auto found = cache.lists.find(key); found != cache.lists.end()) return found->second;
    }
    // The walk runs without the lock; two threads may scan one tree, the later insert wins.
    auto list = std::make_shared<const std::vector<LfsFile>>(scan_tree(repo, tree));
    std::lock_guard guard(cache.mutex);
    if (cache.lists.size() >= max_cached_trees) cache.lists.clear();
    cache.lists.insert_or_assign(key, list);
    return list;
}

bool is_stub(const std::filesystem::path& work_folder, const LfsFile& file) {
    auto path = work_folder / file.path;
    struct stat info {};
    // lstat looks at a link itself, so a link to a pointer file fails the regular file test below.
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_pointer_size) return false;
    auto content = read_stored_file(path);
    if (!content || !*content) return false;
    auto pointer = parse_pointer(**content);
    // Parsed pointers are compared, not bytes: a stub with the legacy version line, or with size
    // before oid, still matches.
    return pointer && *pointer == file.pointer;
}

}  // namespace morvik::lfs
