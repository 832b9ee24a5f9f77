// The receive.deny settings read as git reads them, and their verdict on one update.
#include "network/receive_rules.hpp"

#include <fmt/format.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "git/base/handles.hpp"

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

// The text form of git's null id, 40 zeros, which stands for "no object": as the old id it marks a
// creation, as the new id a deletion.
const std::string zero_id(GIT_OID_HEXSZ, '0');

// A missing setting and one that is no boolean both count as false. The failure is cleared so that
// it does not linger as libgit2's last error.
bool is_true(git_config* config, const char* name) {
    int value = 0;
    if (git_config_get_bool(&value, config, name) < 0) {
        git_error_clear();
        return false;
    }
    return value != 0;
}

// git's reading: one of the four words in any case, else a boolean (true refuses).
Deny deny_setting(git_config* config, const char* name) {
    git_config_entry* raw = nullptr;
    if (git_config_get_entry(&raw, config, name) < 0) {
        git_error_clear();
        return Deny::Unset;
    }
    git::ConfigEntry entry{raw};
    // A key written without "=" has a null value, which strcasecmp must not be given. It matches
    // none of the words and falls through to is_true, where git's rule for such a key makes it
    // true, so Refuse.
    const char* value = entry->value ? entry->value : "";
    if (strcasecmp(value, "ignore") == 0) return Deny::Ignore;
    if (strcasecmp(value, "warn") == 0) return Deny::Warn;
    if (strcasecmp(value, "refuse") == 0) return Deny::Refuse;
    if (strcasecmp(value, "updateinstead") == 0) return Deny::UpdateInstead;
    return is_true(config, name) ? Deny::Refuse : Deny::Ignore;
}

// The branch a HEAD file names ("ref: refs/heads/…"), or empty for a detached or unreadable one.
std::string branch_of_head(const fs::path& head_file) {
    std::ifstream in{head_file};
    std::string line;
    if (!std::getline(in, line) || !line.starts_with("ref: ")) return {};
    // Strips "ref: " and keeps the full name, since judge_update compares it with full reference
    // names: "ref: refs/heads/main" gives "refs/heads/main".
    line.erase(0, 5);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

bool is_fast_forward(git_repository* local, const std::string& old_text, const std::string& new_text) {
    git_oid old_id, new_id;
    if (git_oid_fromstr(&old_id, old_text.c_str()) < 0 || git_oid_fromstr(&new_id, new_text.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    // The new commit goes first and the supposed ancestor second. The answer is 1, 0 or a negative
    // error, so only an exact 1 counts; a failed walk reads as no fast-forward, and judge_update
    // then refuses.
    const int descends = git_graph_descendant_of(local, &new_id, &old_id);
    git_error_clear();
    return descends == 1;
}

}  // namespace

ReceiveRules read_receive_rules(git_repository* receiver) {
    ReceiveRules rules;
    git_config* raw = nullptr;
    // When no snapshot can be had, the defaults stay: Unset still refuses updates of checked-out
    // branches, while the two boolean settings forbid nothing.
    if (git_repository_config_snapshot(&raw, receiver) == 0) {
        git::Config config{raw};
        rules.current_branch = deny_setting(config.get(), "receive.denycurrentbranch");
        rules.delete_current = deny_setting(config.get(), "receive.denydeletecurrent");
        rules.deletes = is_true(config.get(), "receive.denydeletes");
        rules.non_fast_forwards = is_true(config.get(), "receive.denynonfastforwards");
    }
    git_error_clear();
    const fs::path common{git_repository_commondir(receiver)};
    rules.hidden = HiddenRefs{receiver, HiddenFrom::Pushes};
    rules.head = branch_of_head(common / "HEAD");
    // A bare repository has no work tree of its own, so its HEAD branch stays out of checked_out;
    // it is kept in head, which still guards it against deletion.
    if (!git_repository_is_bare(receiver) && !rules.head.empty()) rules.checked_out.insert(rules.head);
    // Every linked work tree has a HEAD of its own, and git refuses to move the branch of any.
    std::error_code error;
    // A repository without linked work trees may have no such folder. The error code then ends the
    // loop before its first step, where the other constructor would throw.
    for (fs::directory_iterator it{common / "worktrees", error}, end; !error && it != end;
         it.increment(error)) {
        auto branch = branch_of_head(it->path() / "HEAD");
        if (!branch.empty()) rules.checked_out.insert(branch);
    }
    return rules;
}

ReceiveVerdict judge_update(const ReceiveRules& rules, git_repository* local, const std::string& refname,
                            const std::string& old_id, const std::string& new_id) {
    ReceiveVerdict verdict;
    const bool checked_out = rules.checked_out.contains(refname);
    // Ends the judgement at the first refusal. Warnings gathered before it stay in the lines,
    // ahead of the error.
    auto refuse = [&](std::string line, const char* status) {
        verdict.lines.push_back("error: " + std::move(line));
        verdict.refusal = status;
        return verdict;
    };
    // Deletions pass through here too, so delete_current matters for a checked-out branch only
    // once current_branch is Ignore or Warn. With Warn and an unset delete_current, deleting it
    // gives the "updating" warning, then the "refusing to delete" error.
    if (checked_out) {
        if (rules.current_branch == Deny::Warn)
            verdict.lines.push_back("warning: updating the current branch");
        // Updating the work tree in place is not done here: refused rather than left behind.
        if (rules.current_branch == Deny::Unset || rules.current_branch == Deny::Refuse ||
            rules.current_branch == Deny::UpdateInstead)
            return refuse(fmt::format("refusing to update checked out branch: {}", refname),
                          "branch is currently checked out");
    }
    const bool is_branch = refname.starts_with("refs/heads/");
    if (old_id != zero_id && new_id == zero_id) {
        if (rules.deletes && is_branch)
            return refuse(fmt::format("denying ref deletion for {}", refname), "deletion prohibited");
        if (checked_out || refname == rules.head) {
            // Unset refuses just as Refuse does; only an explicit Warn or Ignore lets the deletion
            // through.
            if (rules.delete_current == Deny::Warn)
                verdict.lines.push_back("warning: deleting the current branch");
            else if (rules.delete_current != Deny::Ignore)
                return refuse(fmt::format("refusing to delete the current branch: {}", refname),
                              "deletion of the current branch prohibited");
        }
    }
    // Creations and deletions lack one of the two commits to compare, so they are left out. The
    // history walk comes last and runs only when the setting asks for it.
    if (rules.non_fast_forwards && is_branch && old_id != zero_id && new_id != zero_id &&
        !is_fast_forward(local, old_id, new_id))
        return refuse(fmt::format("denying non-fast-forward {} (you should pull first)", refname),
                      "non-fast-forward");
    return verdict;
}

std::optional<std::string> hidden_ref_refusal(const ReceiveRules& rules, const std::string& refname) {
    // judge_update does not look at the hidden references, so a caller has to ask here as well.
    if (!rules.hidden.hides(refname)) return std::nullopt;
    return "deny updating a hidden ref";
}

}  // namespace morvik::network
