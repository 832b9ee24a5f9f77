// Walking a configuration's entries once.
#include "gitconfig/listed_config_entries.hpp"

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::gitconfig {

Result<std::vector<ListedEntry>> listed_config_entries(git_config* config) {
    git_config_iterator* raw = nullptr;
    if (int rc = git_config_iterator_new(&raw, config); rc < 0) return fail(git::take_git_error(rc).message);
    git::ConfigIterator iterator{raw};
    std::vector<ListedEntry> entries;
    git_config_entry* entry = nullptr;
    int rc = 0;
    while ((rc = git_config_next(&entry, iterator.get())) == 0) {
        std::string value = entry->value ? entry->value : "true";
        if (is_valid_utf8(entry->name) && is_valid_utf8(value))
            entries.push_back({entry->name, std::move(value), entry->include_depth});
    }
    if (rc != GIT_ITEROVER) return fail(git::take_git_error(rc).message);
    return entries;
}

}  // namespace morvik::gitconfig
