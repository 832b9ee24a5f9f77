// The paths of a status list, as the changing operations name them.
#pragma once

#include <git2.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvik::git {

// One path per entry in list order: the index change's old path when there is one, else the
// work-folder change's; paths that are not UTF-8 are skipped.
std::vector<std::string> collect_status_paths(git_status_list* list);

// An untracked entry libgit2 lists as a folder, even with untracked folders recursed into: a
// nested repository. git adds none of its files and its clean leaves it; so do we.
bool is_nested_repository_entry(std::string_view path);

}  // namespace morvik::git
