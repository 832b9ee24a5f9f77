// Pushing the deletion, then removing the remote-tracking branch here.
#include "network/delete_on_remote.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "network/push_refspec.hpp"

namespace morvik::network {
namespace {

// After the remote deleted the branch: the mirror of it here goes.
std::string drop_tracking_branch(git_repository* repo, const std::string& remote, const std::string& name) {
    const std::string tracking = fmt::format("refs/remotes/{}/{}", remote, name);
    git_reference* raw = nullptr;
    // A branch that was never fetched has no mirror, so a failed lookup means there is nothing to
    // remove. The error is cleared so it doesn't linger on the thread.
    if (git_reference_lookup(&raw, repo, tracking.c_str()) < 0) {
        git_error_clear();
        return {};
    }
    git::Reference ref{raw};
    // The text starts with a space because it is appended straight after the sentence that reports
    // the deletion.
    if (int rc = git_reference_delete(ref.get()); rc < 0)
        return fmt::format(" The remote-tracking branch {}/{} wasn't removed: {}.", remote, name,
                           git::take_git_error(rc).message);
    return {};
}

}  // namespace

Result<equiv::Outcome> delete_on_remote(const std::string& path, const std::string& remote,
                                        const std::string& kind, const std::string& name,
                                        RemoteAccess& access) {
    const std::string prefix = network_prefix(access.settings);
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    // Checked before any connection, since everything below treats whatever isn't a branch as a
    // tag.
    if (kind != "branch" && kind != "tag") return fail(fmt::format("can't delete a {} on a remote", kind));
    const bool is_branch = kind == "branch";
    // The full name keeps a branch and a tag of the same name apart. For tag v1 the refspec
    // becomes ":refs/tags/v1", whose empty source asks for deletion.
    const std::string reference = (is_branch ? "refs/heads/" : "refs/tags/") + name;
    // A deletion of what the remote lacks would be answered as done: git refuses it, and so do we.
    auto pushed = push_refspec(repo->get(), remote, ":" + reference, access, reference);
    if (!pushed) return fail(pushed.error());
    if (pushed->failure) return fail(fmt::format("delete failed: {}", pushed->failure->message));
    if (pushed->not_advertised)
        return fail(fmt::format("{} has no {} {}. Nothing was deleted.", remote, kind, name));
    if (pushed->status)
        return fail(fmt::format("{} refused to delete {} {}: {}.", remote, kind, name, *pushed->status));

    // Reached only once the checks above have passed, so a refused deletion leaves the
    // remote-tracking branch in place.
    std::string notes = refused_addresses_note(*pushed) +
                        (is_branch ? drop_tracking_branch(repo->get(), remote, name) : std::string{});
    // The command shown spells a tag in full, because a bare "v1" is ambiguous to git when the
    // remote also has a branch v1.
    const std::string target = is_branch ? name : "refs/tags/" + name;
    return equiv::Outcome{fmt::format("Deleted {} {} on {}.{}", kind, name, remote, notes),
                          {prefix + equiv::git_command_line({"push", remote, "--delete", target})}};
}

}  // namespace morvik::network
