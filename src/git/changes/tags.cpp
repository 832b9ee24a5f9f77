// Making and removing local tags.
#include "git/changes/tags.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/reference_exists.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/ref_names.hpp"

namespace morvik::git {
namespace {

// Expects `message` already trimmed and not empty, as make_tag passes it. The identity is trimmed
// here, since a lightweight tag doesn't need one.
Status create_annotated(git_repository* repo, const std::string& name, const git_commit* commit,
                        const std::string& message, const std::string& tagger_name,
                        const std::string& tagger_email) {
    const std::string who = trim(tagger_name);
    const std::string email = trim(tagger_email);
    if (who.empty() || email.empty())
        return fail(
            "no identity for an annotated tag: set a name and email on the profile, or leave the message "
            "empty");
    git_signature* raw_signature = nullptr;
    // Stamps the signature with the current time. libgit2 refuses some identities that aren't
    // empty, such as a name with angle brackets, and that is reported as an invalid identity.
    if (int rc = git_signature_now(&raw_signature, who.c_str(), email.c_str()); rc < 0)
        return fail(fmt::format("invalid identity: {}", take_git_error(rc).message));
    Signature tagger{raw_signature};
    git_oid made;
    // The trimmed message has no line end of its own, so the stored text ends in exactly one.
    const std::string text = message + "\n";
    // Writes the tag object and the reference to it. The final 0 means no force: a tag that
    // already has this name makes the call fail instead of being replaced.
    if (int rc = git_tag_create(&made, repo, name.c_str(), reinterpret_cast<const git_object*>(commit),
                                tagger.get(), text.c_str(), 0);
        rc < 0)
        return fail(take_git_error(rc).text());
    return {};
}

}  // namespace

Result<std::string> make_tag(const std::string& path, const std::string& name, const std::string& at,
                             const std::string& message, const std::string& tagger_name,
                             const std::string& tagger_email) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // From here on the checked name is used in place of `name`, so the lookup, the lock check, the
    // tag and the answer all agree on it.
    auto checked = check_ref_name(RefKind::Tag, name);
    if (!checked) return fail(checked.error());
    // Gives a clear text for the usual case. A tag that appears after this test is still not
    // overwritten, because both ways of creating one run without force.
    if (reference_exists(repo->get(), "refs/tags/" + *checked))
        return fail(fmt::format("a tag named {} already exists", *checked));
    auto commit = resolve_revision(repo->get(), at);
    if (!commit) return fail(commit.error());
    // Asked before anything is written, so an annotated tag's object isn't made for a reference
    // that can't be created.
    if (auto free = require_no_lock_files(repo->get(), {.refs = {"refs/tags/" + *checked}}); !free)
        return fail(free.error());
    // A message of nothing but spaces counts as empty and makes a lightweight tag, for which the
    // tagger's name and email are never looked at.
    const std::string text = trim(message);
    if (!text.empty()) {
        if (auto made =
                create_annotated(repo->get(), *checked, commit->get(), text, tagger_name, tagger_email);
            !made)
            return fail(made.error());
        return *checked;
    }
    // libgit2 requires a place for the id, but the answer is the name, so it isn't read. A
    // lightweight tag is a reference straight to the commit, with no object of its own.
    git_oid made;
    if (int rc = git_tag_create_lightweight(&made, repo->get(), checked->c_str(),
                                            reinterpret_cast<const git_object*>(commit->get()), 0);
        rc < 0)
        return fail(take_git_error(rc).text());
    return *checked;
}

// Trims the message and tests it just as make_tag does, so the command shown has the same kind of
// tag: a message of "  " gives the form without -a, and "notes" gives -a with -m and the identity.
std::string tag_commands(const std::string& name, const std::string& at, const std::string& message,
                         const std::string& tagger_name, const std::string& tagger_email) {
    const std::string text = trim(message);
    if (text.empty()) return equiv::git_command_line({"tag", name, trim(at)});
    return equiv::git_command_with_identity(trim(tagger_name), trim(tagger_email),
                                            {"tag", "-a", name, "-m", text, trim(at)});
}

Result<equiv::Outcome> remove_tag(const std::string& path, const std::string& tag) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    // The full reference name keeps a branch of the same name from answering for the tag.
    auto commit = commit_named(repo->get(), "refs/tags/" + tag);
    if (!commit) return fail(fmt::format("no such tag: {}", tag));
    LockFiles locks;
    if (auto free = require_no_lock_files(repo->get(), add_deleted_ref(locks, "refs/tags/" + tag)); !free)
        return fail(free.error());
    // Taken before the deletion, for the answer to say where the tag was. It is the commit's id,
    // also for an annotated tag, whose own object has a different one.
    const std::string short_id = short_id_of(oid_text(*git_commit_id(commit->get())));
    // git_tag_delete takes the short name and adds refs/tags/ itself, unlike the lookup and the
    // lock check above.
    if (int rc = git_tag_delete(repo->get(), tag.c_str()); rc < 0) return fail(take_git_error(rc).message);
    return equiv::Outcome{fmt::format("Deleted tag {} (it was at {}).", tag, short_id),
                          {equiv::git_command_line({"tag", "-d", tag})}};
}

}  // namespace morvik::git
