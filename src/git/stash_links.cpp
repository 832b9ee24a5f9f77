// The stash over links: each link that replaced a tracked file stands in the work tree as a file of
// its own text while libgit2 saves and resets (the same blob git records for a link, so nothing
// is written through it), and the saved work tree is then recorded with the link's mode.
#include "git/stash_links.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "core/write_atomic.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/links_in_the_way.hpp"
#include "git/repository_index.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

struct StandIn {
    std::string path;
    std::string target;
};

// The links standing in for files while the stash is saved; unless the stash was saved, each
// link goes back in place of its stand-in.
class LinkStandIns {
public:
    explicit LinkStandIns(fs::path work) : work_(std::move(work)) {}
    LinkStandIns(const LinkStandIns&) = delete;
    LinkStandIns& operator=(const LinkStandIns&) = delete;
    ~LinkStandIns() {
        for (const auto& s : stand_ins_) {
            std::error_code ignored;
            if (fs::is_directory(fs::symlink_status(work_ / s.path, ignored))) continue;
            ::unlink((work_ / s.path).c_str());
            ::symlink(s.target.c_str(), (work_ / s.path).c_str());
        }
    }

    Status stand_in_for(const std::string& path) {
        std::error_code error;
        const fs::path target = fs::read_symlink(work_ / path, error);
        if (error) return fail(fmt::format("could not read the link {}: {}", path, error.message()));
        if (auto written = write_atomic(work_ / path, target.native()); !written) return written;
        stand_ins_.push_back({path, target.native()});
        return {};
    }
    const std::vector<StandIn>& stand_ins() const { return stand_ins_; }
    void saved() { stand_ins_.clear(); }

private:
    fs::path work_;
    std::vector<StandIn> stand_ins_;
};

// The tracked paths of the index that hold a file where the work tree holds a link; the first
// tracked path beyond a link refuses.
Result<std::vector<std::string>> links_at_tracked_files(git_repository* repo, const fs::path& work) {
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    const std::vector<CheckoutPath> tracked = index_checkout_paths(index->get());
    if (std::string beyond = first_path_beyond_link(work, tracked); !beyond.empty())
        return fail(fmt::format("'{}' is beyond a symbolic link; nothing was stashed", beyond));
    std::vector<std::string> links;
    for (const auto& p : tracked) {
        if (p.is_link) continue;
        std::error_code ignored;
        if (fs::is_symlink(fs::symlink_status(work / p.path, ignored))) links.push_back(p.path);
    }
    return links;
}

Result<Commit> commit_at(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &id); rc < 0) return fail(take_git_error(rc).message);
    return Commit{raw};
}

// The stash commit again with each stand-in's path as a link, put in its place in refs/stash
// and its reflog, so stash@{0} is the corrected commit and the stand-ins' one is gone.
Result<git_oid> record_as_links(git_repository* repo, const git_oid& saved,
                                const std::vector<StandIn>& links) {
    auto stash = commit_at(repo, saved);
    if (!stash) return fail(stash.error());
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, stash->get()); rc < 0) return fail(take_git_error(rc).message);
    Tree tree{raw_tree};
    std::vector<git_tree_update> updates;
    for (const auto& link : links) {
        git_tree_entry* raw_entry = nullptr;
        if (git_tree_entry_bypath(&raw_entry, tree.get(), link.path.c_str()) < 0) {
            git_error_clear();  // the path was deleted in the index: the stash holds no file there
            continue;
        }
        TreeEntry entry{raw_entry};
        updates.push_back(
            {GIT_TREE_UPDATE_UPSERT, *git_tree_entry_id(entry.get()), GIT_FILEMODE_LINK, link.path.c_str()});
    }
    git_oid tree_id;
    if (int rc = git_tree_create_updated(&tree_id, repo, tree.get(), updates.size(), updates.data()); rc < 0)
        return fail(take_git_error(rc).message);
    git_tree* raw_linked = nullptr;
    if (int rc = git_tree_lookup(&raw_linked, repo, &tree_id); rc < 0)
        return fail(take_git_error(rc).message);
    Tree linked{raw_linked};
    std::vector<const git_commit*> parents;
    std::vector<Commit> owned;
    for (unsigned int i = 0; i < git_commit_parentcount(stash->get()); ++i) {
        git_commit* raw_parent = nullptr;
        if (int rc = git_commit_parent(&raw_parent, stash->get(), i); rc < 0)
            return fail(take_git_error(rc).message);
        owned.emplace_back(raw_parent);
        parents.push_back(raw_parent);
    }
    git_oid id;
    if (int rc =
            git_commit_create(&id, repo, nullptr, git_commit_author(stash->get()),
                              git_commit_committer(stash->get()), git_commit_message_encoding(stash->get()),
                              git_commit_message(stash->get()), linked.get(), parents.size(), parents.data());
        rc < 0)
        return fail(take_git_error(rc).message);
    return id;
}

Status replace_newest_stash(git_repository* repo, const git_oid& id) {
    git_reflog* raw_log = nullptr;
    if (int rc = git_reflog_read(&raw_log, repo, "refs/stash"); rc < 0)
        return fail(take_git_error(rc).message);
    Reflog log{raw_log};
    const git_reflog_entry* newest = git_reflog_entry_byindex(log.get(), 0);
    const std::string message =
        newest && git_reflog_entry_message(newest) ? git_reflog_entry_message(newest) : "";
    git_reference* raw_ref = nullptr;
    if (int rc = git_reference_create(&raw_ref, repo, "refs/stash", &id, 1, message.c_str()); rc < 0)
        return fail(take_git_error(rc).message);
    Reference moved{raw_ref};
    git_reflog* raw_after = nullptr;
    if (int rc = git_reflog_read(&raw_after, repo, "refs/stash"); rc < 0)
        return fail(take_git_error(rc).message);
    Reflog after{raw_after};
    if (int rc = git_reflog_drop(after.get(), 1, 1); rc < 0) return fail(take_git_error(rc).message);
    if (int rc = git_reflog_write(after.get()); rc < 0) return fail(take_git_error(rc).message);
    return {};
}

}  // namespace

Result<git_oid> save_stash_over_links(git_repository* repo, const fs::path& work,
                                      const git_signature* stasher, const std::string& message,
                                      std::uint32_t flags) {
    auto links = links_at_tracked_files(repo, work);
    if (!links) return fail(links.error());
    LinkStandIns stand_ins{work};
    for (const auto& path : *links)
        if (auto stood = stand_ins.stand_in_for(path); !stood) return fail(stood.error());
    git_oid id;
    if (int rc = git_stash_save(&id, repo, stasher, message.empty() ? nullptr : message.c_str(), flags);
        rc < 0)
        return fail(take_git_error(rc).message);
    const std::vector<StandIn> recorded = stand_ins.stand_ins();
    stand_ins.saved();
    if (recorded.empty()) return id;
    auto linked = record_as_links(repo, id, recorded);
    if (!linked) return fail(linked.error());
    if (auto replaced = replace_newest_stash(repo, *linked); !replaced) return fail(replaced.error());
    return *linked;
}

}  // namespace morvik::git
