// Whether a repository uses Git LFS, and the LFS files of HEAD.
#include "lfs/lfs_attributes.hpp"

#include "core/logging.hpp"
#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/changes/ignore_pattern.hpp"

namespace morvik::lfs {
namespace {

// Finds out from attribute text whether a repository routes files to LFS, and answers questions
// about HEAD. A caller's predicate sees info/attributes first, then the .gitattributes blobs of a
// commit, so a match in the first text saves the tree walk. lfs_files_of_head builds on this: it
// needs a work folder, a commit and a matching attribute text before it lists the tree's LFS
// files. Failures end as false or as an empty optional, and the functions outside the unnamed
// namespace clear the libgit2 error behind them.
struct AttributesWalk {
    git_repository* repo;
    const AttributesPredicate* predicate;
    bool found = false;
};

// Called by git_tree_walk with the AttributesWalk of tree_attributes_contain as payload. It
// answers 0 for an entry it can't use, which lets the walk go on to the next one.
int visit_entry(const char*, const git_tree_entry* entry, void* payload) {
    auto& walk = *static_cast<AttributesWalk*>(payload);
    // The name comes without its folder, so a .gitattributes file matches at whatever depth it
    // lies.
    if (std::string_view(git_tree_entry_name(entry)) != ".gitattributes") return 0;
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) return 0;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, walk.repo, git_tree_entry_id(entry)) < 0) return 0;
    git::Blob blob{raw};
    // The view borrows the blob's bytes and ends with it, so a predicate must not keep it.
    std::string_view text(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                          static_cast<std::size_t>(git_blob_rawsize(blob.get())));
    if (!is_valid_utf8(text) || !(*walk.predicate)(text)) return 0;
    walk.found = true;
    return 1;  // stops the walk
}

// Leaves the libgit2 error of a failed lookup in place; attributes_contain clears it.
bool tree_attributes_contain(git_repository* repo, const git_oid& commit_id,
                             const AttributesPredicate& predicate) {
    git_commit* raw_commit = nullptr;
    if (git_commit_lookup(&raw_commit, repo, &commit_id) < 0) return false;
    git::Commit commit{raw_commit};
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit.get()) < 0) return false;
    git::Tree tree{raw_tree};
    AttributesWalk walk{repo, &predicate};
    // The walk's own result isn't needed: found is set to true and never back, so a match counts
    // whatever follows it.
    git_tree_walk(tree.get(), GIT_TREEWALK_PRE, visit_entry, &walk);
    return walk.found;
}

// The words are views into the line. With "*.bin  filter=lfs", word_start is 0, then npos at the
// first blank (5), then 7, and the last word is added after the loop.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    std::size_t word_start = std::string_view::npos;
    while (at < line.size()) {
        // Moving on by whole code points lets a blank of several bytes be recognised.
        auto point = code_point_at(line, at);
        bool blank = is_white_space(point.value);
        if (blank && word_start != std::string_view::npos) {
            words.push_back(line.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (!blank && word_start == std::string_view::npos) {
            word_start = at;
        }
        at += point.length;
    }
    if (word_start != std::string_view::npos) words.push_back(line.substr(word_start));
    return words;
}

}  // namespace

bool attributes_contain(git_repository* repo, const git_oid& commit, const AttributesPredicate& predicate) {
    auto info = std::filesystem::path(git_repository_commondir(repo)) / "info" / "attributes";
    auto text = read_bounded_file(info, git::largest_pattern_file);
    // Passed over with a warning when it cannot be read, as git passes over an attributes file
    // too large to read.
    if (!text) log_warn("morvik_lib::lfs", "ignoring the attributes file: {}", text.error());
    // The result has two layers: an error, warned about above, and a successful read without a
    // text, which is passed over silently.
    if (text && *text && is_valid_utf8(**text) && predicate(**text)) return true;
    bool found = tree_attributes_contain(repo, commit, predicate);
    git_error_clear();
    return found;
}

// The views point into the caller's text, which must outlive the result.
std::vector<std::vector<std::string_view>> attribute_line_words(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap round to 0 and the loop would see the same
        // last line for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        auto words = split_words(line);
        if (words.empty() || words.front().starts_with('#')) continue;
        lines.push_back(std::move(words));
    }
    return lines;
}

// Compares whole words and ignores precedence: a later line that unsets the filter doesn't change
// the answer.
bool uses_lfs_filter(std::string_view text) {
    for (const auto& words : attribute_line_words(text))
        for (auto word : words)
            if (word == "filter=lfs") return true;
    return false;
}

std::optional<git::Commit> head_commit(git_repository* repo) {
    git_reference* raw_head = nullptr;
    if (git_repository_head(&raw_head, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Reference head{raw_head};
    git_object* raw_commit = nullptr;
    if (git_reference_peel(&raw_commit, head.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    // The peel was asked for a commit, so the cast is valid, and the wrapper takes over the
    // reference.
    return git::Commit{reinterpret_cast<git_commit*>(raw_commit)};
}

std::optional<HeadLfsFiles> lfs_files_of_head(git_repository* repo) {
    const char* work_folder = git_repository_workdir(repo);
    if (work_folder == nullptr) return std::nullopt;
    auto commit = head_commit(repo);
    if (!commit) return std::nullopt;
    // Checked before the tree is listed, so a repository without LFS is spared that work.
    if (!attributes_contain(repo, *git_commit_id(commit->get()), uses_lfs_filter)) return std::nullopt;
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit->get()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Tree tree{raw_tree};
    return HeadLfsFiles{work_folder, lfs_files_of_tree(repo, tree.get())};
}

std::optional<std::string> head_branch_ref(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Reference head{raw};
    const char* name = git_reference_name(head.get());
    // The name belongs to the reference, so it is copied out before head is released.
    if (!git_reference_is_branch(head.get()) || !is_valid_utf8(name)) return std::nullopt;
    return std::string{name};
}

}  // namespace morvik::lfs
