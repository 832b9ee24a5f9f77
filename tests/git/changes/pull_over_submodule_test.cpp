// A pull's fast-forward through a local remote between a commit where "p" is a submodule with
// work of its own and one where "p" is another kind, and back: the clone ends as git's
// fast-forward leaves a twin, or, where git would delete the submodule's work, is refused with
// nothing changed.
#include <gtest/gtest.h>

#include "git/changes/fast_forward.hpp"
#include "git/submodule_kinds.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

// The upstream's two commits, in the order the clone meets them.
struct Upstream {
    TempRepo repo = TempRepo::empty();
    std::string first;
};

// The upstream has `from_submodule` ? the submodule then the kind : the kind then the submodule.
Upstream upstream_with(const TempRepo& sub, OtherKind kind, bool from_submodule) {
    Upstream up;
    up.repo.write("other.txt", "other\n");
    up.repo.commit_all("base");
    if (from_submodule) {
        add_submodule(up.repo, sub);
        up.first = up.repo.commit_all("submodule");
        up.repo.git({"rm", "-rq", "p"});
        make_other(up.repo, kind);
        up.repo.commit_all("other kind");
    } else {
        make_other(up.repo, kind);
        up.first = up.repo.commit_all("other kind");
        if (kind != OtherKind::Nothing) up.repo.git({"rm", "-rq", "p"});
        std::filesystem::remove_all(up.repo.path() / "p");
        add_submodule(up.repo, sub);
        up.repo.commit_all("submodule");
    }
    return up;
}

TEST(PullOverSubmodule, TheFastForwardKeepsTheSubmodulesWorkAsGitDoesOrIsRefused) {
    const TempRepo sub = TempRepo::with_commits(1);
    for (OtherKind kind : other_kinds)
        for (bool from_submodule : {true, false}) {
            SCOPED_TRACE(std::string(other_kind_name(kind)) +
                         (from_submodule ? " from submodule" : " to submodule"));
            Upstream up = upstream_with(sub, kind, from_submodule);
            TempDir clones;
            const auto local = clones / "local";
            run_git(clones.path(), {"clone", "-q", up.repo.path_text(), local.string()});
            run_git(local, {"reset", "-q", "--hard", up.first});
            if (from_submodule) {
                run_git(local, {"-c", "protocol.file.allow=always", "submodule", "update", "-q", "--init"});
                run_git(local / "p", {"checkout", "-q", "-b", "work"});
                write_file(local / "p" / "file1.txt", "edited in the submodule\n");
                write_file(local / "p" / "untracked.txt", "untracked in the submodule\n");
            }
            const std::string before = repo_state(local);
            ReplayCopy twin{local};
            std::string by_git;
            try {
                by_git = twin.replay({"git merge -q --ff-only origin/main"});
            } catch (const std::exception&) {
            }
            auto pulled = git::fast_forward_branch(local.string(), "main", "origin/main");
            if (by_git.empty() || (from_submodule && replaces_the_folder(kind))) {
                ASSERT_FALSE(pulled.has_value());
                EXPECT_EQ(repo_state(local), before);
                continue;
            }
            ASSERT_TRUE(pulled.has_value()) << pulled.error();
            EXPECT_EQ(repo_state(local), by_git);
        }
}

}  // namespace
}  // namespace morvik::test
