// The four sources of libgit2's submodule listing, each checked for being empty.
#include "git/work_tree/no_submodules.hpp"

#include <sys/stat.h>

#include <string_view>

#include "git/base/handles.hpp"
#include "git/work_tree/nothing_staged.hpp"

namespace morvik::git {
namespace {

bool index_has_submodule(git_index* index) {
    for (std::size_t i = 0, count = git_index_entrycount(index); i < count; ++i)
        if (git_index_get_byindex(index, i)->mode == GIT_FILEMODE_COMMIT) return true;
    return false;
}

// A plain walk over the entries: libgit2's glob iterator compiles a regular expression.
bool config_names_submodule(git_repository* repo) {
    git_config* raw = nullptr;
    // True here means "may name one": each failure in this function answers true, so that
    // has_no_submodules says false when the configuration cannot be read.
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return true;
    }
    Config config{raw};
    git_config_iterator* iterator_raw = nullptr;
    if (git_config_iterator_new(&iterator_raw, config.get()) < 0) {
        git_error_clear();
        return true;
    }
    ConfigIterator entries{iterator_raw};
    git_config_entry* entry = nullptr;
    int rc = 0;
    // The prefix also matches general settings such as submodule.recurse, which name no submodule;
    // the answer is then merely the cautious one.
    while ((rc = git_config_next(&entry, entries.get())) == 0)
        if (std::string_view(entry->name).starts_with("submodule.")) return true;
    // GIT_ITEROVER is the normal end; another code means that entries may be unread.
    if (rc != GIT_ITEROVER) {
        git_error_clear();
        return true;
    }
    return false;
}

bool has_gitmodules_file(git_repository* repo) {
    const char* work = git_repository_workdir(repo);
    if (!work) return true;
    struct stat st {};
    // lstat does not follow links, so a .gitmodules that is a dangling link still counts as
    // present.
    return ::lstat((std::string(work) + ".gitmodules").c_str(), &st) == 0;
}

}  // namespace

// The checks complete each other: an index without submodule entries that makes HEAD's tree shows
// that HEAD has none either. Each runs only if those before it found nothing.
bool has_no_submodules(git_repository* repo, const CachedIndex& index) {
    return !index_has_submodule(index.get()) && !has_gitmodules_file(repo) && nothing_staged(repo, index) &&
           !config_names_submodule(repo);
}

}  // namespace morvik::git
