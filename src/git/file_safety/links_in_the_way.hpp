// Symbolic links standing where a checkout writes: libgit2 follows a link that replaced a tracked
// file or folder, so a forced checkout sets such links aside and a safe one is refused by them.
#pragma once

#include <git2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {

// A path a checkout may write, and whether what it writes there is a link.
struct CheckoutPath {
    std::string path;
    bool is_link = false;
};

// Every file path of a tree, or of the index (all stages); error: libgit2's text.
Result<std::vector<CheckoutPath>> tree_checkout_paths(git_tree* tree);
std::vector<CheckoutPath> index_checkout_paths(git_index* index);

// Whether a parent folder of the repository-relative path is a symbolic link in the work tree.
bool is_beyond_link(const std::filesystem::path& work, const std::string& relative);

// The first of the paths that lies beyond a link in the work tree, or an empty text.
std::string first_path_beyond_link(const std::filesystem::path& work, const std::vector<CheckoutPath>& paths);

// The links of the work tree in a checkout's way, sorted: each one at a parent folder of a path
// written or removed, and each one at a written path that is not to be a link.
std::vector<std::string> links_in_the_way(const std::filesystem::path& work,
                                          const std::vector<CheckoutPath>& written,
                                          const std::vector<CheckoutPath>& removed);

// The links standing at a parent folder of a path of `target` that the index does not hold as a
// link, sorted: a safe checkout would write through them, where git refuses to overwrite them.
Result<std::vector<std::string>> links_blocking_checkout(git_repository* repo,
                                                         const std::filesystem::path& work, git_tree* target);

// The kept reference whose work holds the link at `path` leading to `target`, or an empty text.
using LinkHolder =
    std::function<std::string(git_repository* repo, const std::string& path, const std::string& target)>;

// Links moved out of the work tree (into a folder of the git folder, or of the work tree's top
// when the git folder is on another file system) for the length of a checkout. When it goes, each link whose
// place is still free (its parent a real folder) goes back, as git leaves an untracked link alone; the rest
// are deleted, the checkout having put a file or folder there. Callers have kept the work first.
class LinksAside {
public:
    // Error: "could not set aside {path}: {cause}" (the links moved before it put back).
    // The paths are recorded beside the links before the first one moves.
    static Result<LinksAside> set_aside(git_repository* repo, const std::filesystem::path& work,
                                        const std::vector<std::string>& links);

    // After a process ended while links were aside: each one goes back where its place is free.
    // Answers the text naming where the others are, or an empty text when none is left.
    // `holder` answers the kept reference whose work holds a link (its path, its target), or an
    // empty text: such a link whose place is taken goes, the kept work having it.
    static std::string put_back_left_over(git_repository* repo, const std::filesystem::path& work,
                                          const LinkHolder& holder);
    LinksAside(LinksAside&& other) noexcept;
    LinksAside& operator=(LinksAside&&) = delete;
    LinksAside(const LinksAside&) = delete;
    ~LinksAside();

private:
    LinksAside(std::filesystem::path work, std::filesystem::path folder)
        : work_(std::move(work)), folder_(std::move(folder)) {}
    void put_back() noexcept;

    std::filesystem::path work_;
    std::filesystem::path folder_;
    std::vector<std::string> moved_;
};

// What the forced checkout after a set-aside measures the work tree against: the index (a hard
// reset of ours), or HEAD's tree (libgit2's own hard reset). A link it holds as a link is left in
// place, since libgit2 replaces such a link itself.
enum class CheckoutBaseline { Index, HeadTree };

// The links in the way of writing the commit's tree over the index, set aside: the step before
// every forced checkout of a whole tree (a hard reset, a cancelled merge). Error: libgit2's text.
Result<LinksAside> set_links_aside_for_commit(git_repository* repo, const std::filesystem::path& work,
                                              git_commit* target,
                                              CheckoutBaseline baseline = CheckoutBaseline::Index);

// The same from a stat pass the caller made already.
Result<LinksAside> set_links_aside_for_commit(git_repository* repo, const std::filesystem::path& work,
                                              git_commit* target, const WorkTreeScan& scan,
                                              CheckoutBaseline baseline = CheckoutBaseline::Index);

// The same for a hard reset that looks only at `paths`, the only ones that differ from the
// commit in the index or the work tree (see reset_hard_to), measured against the index. Error:
// libgit2's text.
Result<LinksAside> set_links_aside_at(git_repository* repo, const std::filesystem::path& work,
                                      git_tree* target, const std::vector<std::string>& paths);

}  // namespace morvik::git
