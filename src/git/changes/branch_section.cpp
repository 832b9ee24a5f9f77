// The entries of one branch's section, collected before any is changed.
#include "git/changes/branch_section.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, value

// libgit2 keeps the section and key in lower case and the branch name as written.
Result<Entries> section_entries(git_config* config, const std::string& prefix) {
    git_config_iterator* raw = nullptr;
    if (int rc = git_config_iterator_new(&raw, config); rc < 0) return fail(take_git_error(rc).message);
    ConfigIterator iterator{raw};
    Entries entries;
    git_config_entry* entry = nullptr;
    int rc = 0;
    // The iterator owns the entry it hands out, so name and value are copied at once. With the
    // prefix "branch.topic." the entry "branch.topic.remote" is taken and "branch.topic2.remote"
    // is not; an entry without a value is kept as empty text.
    while ((rc = git_config_next(&entry, iterator.get())) == 0)
        if (std::string_view name = entry->name; name.starts_with(prefix) && name.size() > prefix.size())
            entries.emplace_back(name, entry->value ? entry->value : "");
    // The loop ends on any nonzero code, and only this one means that all entries were seen.
    if (rc != GIT_ITEROVER) return fail(take_git_error(rc).message);
    return entries;
}

}  // namespace

Status rename_branch_section(git_repository* repo, const std::string& from,
                             const std::optional<std::string>& to) {
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo); rc < 0) return fail(take_git_error(rc).message);
    Config config{raw};
    const std::string prefix = "branch." + from + ".";
    auto entries = section_entries(config.get(), prefix);
    if (!entries) return fail(entries.error());
    // A branch without a section gives no entries, and the call then succeeds without writing.
    for (const auto& [name, value] : *entries) {
        if (to) {
            // From "old" to "new", the prefix "branch.old." is 11 characters long, so
            // "branch.old.remote" leaves "remote" and becomes "branch.new.remote".
            const std::string moved = "branch." + *to + "." + name.substr(prefix.size());
            if (int rc = git_config_set_string(config.get(), moved.c_str(), value.c_str()); rc < 0)
                return fail(take_git_error(rc).message);
        }
        // Reached only once the new entry is set, so a failed set leaves this one under its old
        // name.
        if (int rc = git_config_delete_entry(config.get(), name.c_str()); rc < 0)
            return fail(take_git_error(rc).message);
    }
    return {};
}

}  // namespace morvik::git
