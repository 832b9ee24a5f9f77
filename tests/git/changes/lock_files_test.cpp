// Lock files left behind by another program: every changing operation looks for each lock it will
// take before its first change, and a refusal leaves every byte of the repository as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "git/changes/branch_upstream.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/merge.hpp"
#include "git/changes/pick_commit.hpp"
#include "git/changes/remove_branches.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/changes/tags.hpp"
#include "git/changes/undo_commit.hpp"
#include "git/kept/kept_drop.hpp"
#include "git/kept/kept_restore.hpp"
#include "git/stashes/stash.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

const std::string name = "A U Thor";
const std::string email = "author@example.com";

// main: one, two (tagged v1); done at one; side: one, side; origin/topic at side; one stash, kept
// copies of the stash and of side's earlier tip; every reference packed, reflogs kept.
struct Fixture {
    // The ids of the three commits are kept beside the repository so that cases can name them, for
    // instance as the target of a reset.
    test::TempRepo repo = test::TempRepo::empty();
    std::string one, two, side;
};

// Built once, on the first call, and shared from then on. The test works on copies of its folder,
// since a change made here would leak into every later case.
const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        const auto& r = f.repo;
        r.write("a.txt", "one\n");
        f.one = r.commit_all("one");
        r.git({"branch", "done"});
        r.write("a.txt", "two\n");
        f.two = r.commit_all("two");
        r.git({"tag", "v1"});
        // side starts at "one" while main is at "two", so the two have diverged and merging either
        // into the other can't be a fast-forward. done, at "one", is already contained in main.
        r.git({"switch", "-q", "-c", "side", f.one});
        r.write("b.txt", "side\n");
        f.side = r.commit_all("side");
        r.git({"switch", "-q", "main"});
        r.git({"remote", "add", "origin", "/nowhere"});
        // Written directly, since the remote's address leads nowhere and nothing is fetched; the
        // cases need just the reference and the remote's name.
        r.git({"update-ref", "refs/remotes/origin/topic", "side"});
        r.write("c.txt", "stashed\n");
        r.git({"add", "c.txt"});
        r.git({"stash", "push", "-q"});
        r.git({"update-ref", "refs/morvik/stash/1", "stash@{0}"});
        // The backup points at "one" while side is a commit further, so restoring it really has to
        // move the branch.
        r.git({"update-ref", "refs/morvik/backup/side/1", f.one});
        // With the references in packed-refs, deleting one means rewriting that file, which is why
        // the deleting cases list packed-refs.lock beside the reference's own lock.
        r.git({"pack-refs", "--all"});
        return f;
    }();
    return made;
}

// Every entry of the folder, the git folder included, with its bytes.
std::map<std::string, std::string> repository_bytes(const fs::path& root) {
    std::map<std::string, std::string> entries;
    // The iterator doesn't descend into linked folders by default, so a link is recorded as one
    // entry and what it points to is left out.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // Asked first because is_regular_file follows links: a link to a file would otherwise be
        // recorded with its target's bytes and look like an ordinary file.
        if (entry.is_symlink()) {
            entries[relative] = "link -> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            entries[relative] = "file: " + bytes.str();
        } else {
            // Folders get an entry too, so an empty folder that a refused operation made and left
            // behind counts as a change.
            entries[relative] = "folder";
        }
    }
    return entries;
}

// The paths whose entry differs, one a line.
std::string changed_entries(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after) {
    // The first loop finds entries that changed or vanished, the second those that are new. With a
    // and b before, and a changed, b gone and c new after, the answer is "a", "b" and "c" on lines
    // of their own. An empty text means no difference, and a failing check prints the paths rather
    // than whole files.
    std::string changed;
    for (const auto& [path, entry] : before)
        if (auto found = after.find(path); found == after.end() || found->second != entry)
            changed += path + "\n";
    for (const auto& [path, entry] : after)
        if (!before.contains(path)) changed += path + "\n";
    return changed;
}

// Brings results with different value types down to one text, so that all the cases fit the same
// function type; "" stands for success.
template <class T>
std::string error_of(const Result<T>& result) {
    return result ? std::string{} : result.error();
}

// An operation with the locks it must look for. The locks are tried one at a time, each on a new
// copy, and prepare runs on that copy before the lock is put there.
struct Case {
    std::string name;
    std::vector<std::string> locks;  // relative to the git folder
    std::function<void(const fs::path&)> prepare;
    std::function<std::string(const std::string&)> operation;  // the error, or "" on success
};

void write_in(const fs::path& work, const std::string& relative, const std::string& text) {
    std::ofstream(work / relative, std::ios::binary) << text;
}

void git_in(const fs::path& work, const std::vector<std::string>& args) {
    test::run_git(work, args);
}

// Leaves a tracked file changed but not staged, as work for the operations that discard, reset or
// stash.
void modify(const fs::path& work) {
    write_in(work, "a.txt", "changed\n");
}

void nothing(const fs::path&) {}

std::vector<Case> cases() {
    // Some lambdas below capture f by reference and run after this function has returned. That
    // holds because f refers to the static fixture, not to a local object.
    const Fixture& f = fixture();
    const auto staged = [](const fs::path& w) {
        modify(w);
        git_in(w, {"add", "a.txt"});
    };
    // The locks shared by operations that rewrite the index and move main while HEAD points to it.
    // The soft reset lists its own two because it leaves the index alone.
    const std::vector<std::string> moving_head = {"index.lock", "HEAD.lock", "refs/heads/main.lock"};
    return {
        {"stage",
         {"index.lock"},
         [](const fs::path& w) { write_in(w, "new.txt", "new\n"); },
         [](const std::string& p) { return error_of(stage(p, {"new.txt"}, no_clean_filter())); }},
        {"unstage",
         {"index.lock"},
         staged,
         [](const std::string& p) { return error_of(unstage(p, {"a.txt"})); }},
        {"discard_changes",
         {"index.lock"},
         modify,
         [](const std::string& p) { return error_of(discard_paths(p, std::nullopt)); }},
        {"discard_unstaged",
         {"index.lock"},
         modify,
         [](const std::string& p) { return error_of(discard_unstaged_paths(p, std::nullopt)); }},
        {"create_commit", moving_head, staged,
         [](const std::string& p) { return error_of(commit(p, "three", "", name, email)); }},
        {"undo_commit", moving_head, nothing,
         [](const std::string& p) { return error_of(undo_last_commit(p)); }},
        {"reset soft",
         {"HEAD.lock", "refs/heads/main.lock"},
         nothing,
         [&f](const std::string& p) { return error_of(reset_branch(p, f.one, "soft")); }},
        {"reset mixed", moving_head, nothing,
         [&f](const std::string& p) { return error_of(reset_branch(p, f.one, "mixed")); }},
        {"reset hard", moving_head, modify,
         [&f](const std::string& p) { return error_of(reset_branch(p, f.one, "hard")); }},
        {"checkout a branch",
         {"index.lock", "HEAD.lock"},
         nothing,
         [](const std::string& p) { return error_of(checkout_target(p, BranchTarget{"side"})); }},
        {"checkout a remote branch",
         {"index.lock", "HEAD.lock", "refs/heads/topic.lock", "config.lock"},
         nothing,
         [](const std::string& p) { return error_of(checkout_target(p, RemoteTarget{"origin/topic"})); }},
        {"merge_into the current branch", moving_head, nothing,
         [](const std::string& p) {
             return error_of(merge(p, MergeRequest{std::nullopt, "side", name, email, false, false}));
         }},
        {"merge_into another branch",
         {"refs/heads/side.lock"},
         nothing,
         [](const std::string& p) {
             // The target, side, isn't checked out, so neither the index nor HEAD has to change
             // and the lock of its reference is the only one listed.
             return error_of(merge(p, MergeRequest{"side", "main", name, email, false, false}));
         }},
        {"abort_merge", moving_head,
         [&f](const fs::path& w) {
             // Sets up a merge in progress by hand: MERGE_HEAD names side's commit, and the
             // changed a.txt is something for the cancelling to throw away.
             write_in(w, ".git/MERGE_HEAD", f.side + "\n");
             write_in(w, ".git/MERGE_MSG", "Merge side\n");
             modify(w);
         },
         [](const std::string& p) { return error_of(cancel_merge(p)); }},
        {"cherry_pick", moving_head, nothing,
         [&f](const std::string& p) { return error_of(pick_commit(p, f.side, name, email)); }},
        {"revert_commit", moving_head, nothing,
         [&f](const std::string& p) { return error_of(revert(p, f.two, name, email)); }},
        {"create_branch",
         {"refs/heads/new.lock"},
         nothing,
         [](const std::string& p) { return error_of(make_branch(p, "new", "HEAD")); }},
        {"delete_branch",
         {"refs/heads/side.lock", "packed-refs.lock", "config.lock"},
         nothing,
         [](const std::string& p) { return error_of(remove_branch(p, "side")); }},
        {"delete_branches",
         {"refs/heads/done.lock", "packed-refs.lock", "config.lock"},
         nothing,
         [](const std::string& p) { return error_of(remove_branches(p, {"done"})); }},
        {"rename_branch",
         {"refs/heads/side.lock", "refs/heads/renamed.lock", "packed-refs.lock", "config.lock"},
         nothing,
         [](const std::string& p) { return error_of(rename_local_branch(p, "side", "renamed")); }},
        {"rename_branch of the current branch",
         {"HEAD.lock", "refs/heads/main.lock"},
         nothing,
         [](const std::string& p) { return error_of(rename_local_branch(p, "main", "trunk")); }},
        {"track_branch",
         {"config.lock"},
         nothing,
         [](const std::string& p) { return error_of(set_upstream(p, "side", "origin/topic")); }},
        {"untrack_branch",
         {"config.lock"},
         [](const fs::path& w) {
             // side has no upstream in the fixture, so one is set for the operation to remove.
             // This writes the configuration, which works because config.lock is created only
             // after prepare.
             git_in(w, {"branch", "-q", "-u", "origin/topic", "side"});
         },
         [](const std::string& p) { return error_of(unset_upstream(p, "side")); }},
        {"create_tag",
         {"refs/tags/v2.lock"},
         nothing,
         [](const std::string& p) { return error_of(make_tag(p, "v2", "HEAD", "annotated", name, email)); }},
        {"delete_tag",
         {"refs/tags/v1.lock", "packed-refs.lock"},
         nothing,
         [](const std::string& p) { return error_of(remove_tag(p, "v1")); }},
        {"stash_save",
         {"index.lock", "HEAD.lock", "refs/heads/main.lock", "refs/stash.lock"},
         modify,
         [](const std::string& p) { return error_of(stash(p, "", StashUntracked::Included, name, email)); }},
        {"stash_apply",
         {"index.lock"},
         nothing,
         [](const std::string& p) { return error_of(apply_stash(p, 0, StashApply::Keep)); }},
        {"stash_apply with pop",
         {"index.lock", "refs/stash.lock", "packed-refs.lock"},
         nothing,
         [](const std::string& p) { return error_of(apply_stash(p, 0, StashApply::Pop)); }},
        {"stash_drop",
         {"refs/stash.lock", "packed-refs.lock"},
         nothing,
         [](const std::string& p) { return error_of(drop_stash(p, 0)); }},
        {"restore_kept of a stash",
         {"refs/stash.lock"},
         nothing,
         [](const std::string& p) { return error_of(restore_kept_ref(p, "refs/morvik/stash/1")); }},
        {"restore_kept of a branch",
         {"refs/heads/side.lock"},
         nothing,
         [](const std::string& p) { return error_of(restore_kept_ref(p, "refs/morvik/backup/side/1")); }},
        {"drop_kept",
         {"refs/morvik/stash/1.lock", "packed-refs.lock"},
         nothing,
         [](const std::string& p) { return error_of(drop_kept_ref(p, "refs/morvik/stash/1")); }},
    };
}

// The complete error, compared for equality, so an operation may not add words of its own. The
// path has to be spelled the way the operation builds it from the work folder it was given.
std::string lock_text(const fs::path& lock) {
    return "unable to create '" + lock.string() +
           "': File exists: another git program may be running in this repository; when none is, remove "
           "that file and try again";
}

// Goes through each case once per lock it lists: copy the fixture, prepare it, place the lock,
// expect the refusal with nothing changed, then remove the lock and expect success.
TEST(LockFiles, EveryChangingOperationRefusesBeforeItsFirstChange) {
    for (const auto& c : cases()) {
        for (const auto& lock_name : c.locks) {
            SCOPED_TRACE(c.name + " with " + lock_name);
            test::TempDir dir;
            const fs::path work = dir.path() / "repo";
            // A new copy for each lock is needed because the operation succeeds at the end of the
            // round and changes the repository. Links are copied as links, not as their targets.
            fs::copy(fixture().repo.path(), work,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            c.prepare(work);
            const fs::path lock = work / ".git" / lock_name;
            // The folder for a reference's lock may be missing, since the references were packed
            // and their loose files removed.
            fs::create_directories(lock.parent_path());
            std::ofstream(lock).put('\n');
            // Taken with the lock already in place, so an operation that deleted or rewrote the
            // lock would show up as a changed entry.
            const auto before = repository_bytes(work);

            // A listed lock that the operation doesn't look for fails here, because the call would
            // then succeed and answer "".
            EXPECT_EQ(c.operation(work.string()), lock_text(lock));
            EXPECT_EQ(changed_entries(before, repository_bytes(work)), "");

            // The lock was all that stood in the way.
            fs::remove(lock);
            EXPECT_EQ(c.operation(work.string()), "");
        }
    }
}

}  // namespace
}  // namespace morvik::git
