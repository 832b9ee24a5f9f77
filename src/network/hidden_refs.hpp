// The references a repository on this machine hides, as git reads "transfer.hideRefs" with
// "uploadpack.hideRefs" (from fetches and clones) or "receive.hideRefs" (from pushes, which may
// not change them): libgit2's local transport shows them all, so the branch and the tags they
// hide would arrive, and a push would move them.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

namespace morvik::network {

enum class HiddenFrom { Fetches, Pushes };

// The settings' values in the order git reads them (a later one decides first).
class HiddenRefs {
public:
    HiddenRefs() = default;
    HiddenRefs(git_repository* repo, HiddenFrom side);
    bool empty() const { return rules_.empty(); }
    // Whether git's upload side leaves the reference out: the last value that is the name or a
    // folder of it ("refs/heads/secret" hides itself and "refs/heads/secret/x") decides, "!"
    // before a value shows what it names again; "^" (the name outside any namespace) is the same
    // here, where no namespace is in use.
    bool hides(const std::string& refname) const;

private:
    std::vector<std::string> rules_;
};

// After a clone from the repository the local address names: drops the branches (as
// "refs/remotes/origin/…") and the tags that came although that repository hides them, as git's
// clone never gets them. libgit2's local clone takes every reference it lists.
void drop_hidden_refs(git_repository* clone, const std::string& url);

}  // namespace morvik::network
