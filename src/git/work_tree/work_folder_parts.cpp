// Cutting the work folder by the index's entries and the folders' listings.
#include "git/work_tree/work_folder_parts.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "git/base/config_flag.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

// As git stats a work folder on several threads once its index holds a thousand entries or so;
// a part costs a repository opened again, under a millisecond.
constexpr std::size_t entries_a_part = 1000;
constexpr std::size_t max_parts = 4;
// Folders deeper than this are never cut further.
constexpr std::size_t max_depth = 6;

// One path of a part: the index entries below it (or it), and whether it may be cut further.
struct Piece {
    std::string path;
    std::size_t first = 0;  // index entries [first, end) are it or below it
    std::size_t end = 0;
    std::size_t depth = 1;
    bool is_index_file = false;    // the index has an entry of this path
    bool is_index_folder = false;  // the index has entries below it
    std::size_t weight() const { return std::max<std::size_t>(end - first, 1); }
};

std::string_view entry_path(git_index* index, std::size_t i) {
    return git_index_get_byindex(index, i)->path;
}

// A real folder of the work folder, not a link to one: a part of it can be listed.
bool is_folder(const std::filesystem::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names right inside `folder` ("" for the top): the index's, whose entries are sorted so that
// a name's entries are contiguous (a name that is both a file and a folder in the index, as a
// conflict can leave it, is one piece), and the work folder's own listing.
std::vector<Piece> children_of(git_index* index, const std::string& workdir, const Piece& folder) {
    const std::string prefix = folder.path.empty() ? std::string{} : folder.path + "/";
    std::vector<Piece> children;
    std::unordered_map<std::string, std::size_t> named;
    for (std::size_t i = folder.first; i < folder.end; ++i) {
        std::string_view path = entry_path(index, i);
        if (!path.starts_with(prefix)) continue;
        std::string_view rest = path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        std::string child_path = prefix + std::string(rest.substr(0, slash));
        auto [at, is_new] = named.try_emplace(child_path, children.size());
        if (is_new) children.push_back({std::move(child_path), i, i + 1, folder.depth + 1});
        Piece& child = children[at->second];
        child.end = i + 1;
        (slash == std::string_view::npos ? child.is_index_file : child.is_index_folder) = true;
    }
    std::vector<std::string> known;
    for (const auto& child : children) known.push_back(child.path);
    std::sort(known.begin(), known.end());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(workdir + prefix, ec)) {
        std::string path = prefix + entry.path().filename().string();
        if (!std::binary_search(known.begin(), known.end(), path))
            children.push_back({path, 0, 0, folder.depth + 1});
    }
    return children;
}

// The piece as paths of a part. libgit2 1.5.1's index iterator walks a part's sorted paths with a
// cursor that steps past a path that is only a prefix of the entry at hand once a later path
// sorts before that entry ("refs" at "refs.h", after "refs.c"): a folder written bare can be
// lost to the index's side, while the work folder's side, which searches the list, still finds
// it, and every file below it reads as untracked. Written with its "/", a folder sorts after
// every name it prefixes, as its entries do in the index, and the cursor only passes it once
// its entries are behind. A name that is a file on one side and a folder on the other is
// written both ways: the bare path for the file, the folder's for what lies below it.
void add_piece_paths(const Piece& piece, const std::string& workdir, WorkFolderPart& part) {
    struct stat st {};
    const bool on_disk = lstat((workdir + piece.path).c_str(), &st) == 0;
    const bool is_disk_folder = on_disk && S_ISDIR(st.st_mode);
    const bool as_folder = piece.is_index_folder || is_disk_folder;
    if (piece.is_index_file || (on_disk && !is_disk_folder) || !as_folder) part.push_back(piece.path);
    if (as_folder) part.push_back(piece.path + "/");
}

bool can_cut(const Piece& piece, const std::string& workdir) {
    return piece.end - piece.first > 1 && piece.depth < max_depth && is_folder(workdir + piece.path);
}

// Cuts the heaviest folders into their entries until every piece is at most `largest` heavy or
// cannot be cut.
std::vector<Piece> pieces_of(git_index* index, const std::string& workdir, std::size_t largest) {
    Piece top{"", 0, git_index_entrycount(index), 0};
    std::vector<Piece> pieces = children_of(index, workdir, top);
    for (;;) {
        auto heavy = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& piece) {
            return piece.weight() > largest && can_cut(piece, workdir);
        });
        if (heavy == pieces.end()) return pieces;
        Piece folder = std::move(*heavy);
        pieces.erase(heavy);
        auto children = children_of(index, workdir, folder);
        pieces.insert(pieces.end(), std::make_move_iterator(children.begin()),
                      std::make_move_iterator(children.end()));
    }
}

}  // namespace

std::size_t work_folder_part_count(git_repository* repo) {
    git_index* index = nullptr;
    if (git_repository_index(&index, repo) < 0) {
        git_error_clear();
        return 1;
    }
    Index held{index};
    return work_folder_part_count(repo, index);
}

std::size_t work_folder_part_count(git_repository* repo, git_index* index) {
    if (git_repository_is_bare(repo) || config_flag(repo, "core.ignorecase", false)) return 1;
    std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(git_index_entrycount(index) / entries_a_part, 1,
                                   std::min(max_parts, processors));
}

std::vector<WorkFolderPart> split_work_folder(git_repository* repo, std::size_t parts) {
    git_index* raw = nullptr;
    if (parts < 2 || git_repository_index(&raw, repo) < 0) {
        git_error_clear();
        return {};
    }
    Index held{raw};
    return split_work_folder(repo, parts, raw);
}

std::vector<WorkFolderPart> split_work_folder(git_repository* repo, std::size_t parts, git_index* index) {
    const char* workdir = git_repository_workdir(repo);
    if (parts < 2 || !workdir) return {};
    const std::size_t entries = std::max<std::size_t>(git_index_entrycount(index), 1);
    const std::size_t share = (entries + parts - 1) / parts;
    std::vector<Piece> pieces = pieces_of(index, workdir, std::max<std::size_t>(share / 2, 1));
    if (pieces.size() < 2) return {};
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.path < b.path; });
    std::vector<WorkFolderPart> cut(1);
    std::size_t weight = 0;
    for (auto& piece : pieces) {
        if (weight >= share && cut.size() < parts) {
            cut.emplace_back();
            weight = 0;
        }
        weight += piece.weight();
        add_piece_paths(piece, workdir, cut.back());
    }
    return cut.size() < 2 ? std::vector<WorkFolderPart>{} : cut;
}

}  // namespace morvik::git
