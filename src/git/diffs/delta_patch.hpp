// The patch of one delta of a diff. libgit2 1.5.1 reads a work file for its patch through the
// file's filters, and when the file is empty and a filter applies (eol, text, ident,
// core.autocrlf) it frees a static buffer: the process aborts ("free(): invalid pointer"; mended
// in libgit2 1.6.1). A delta whose work-folder side is an empty file therefore gets a patch made
// from its other side and an empty text, as libgit2 would make it without the fault.
#pragma once

#include <git2.h>

#include <cstddef>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// A diff whose new side is the work folder: the repository it was built in and its options.
struct WorkFolderDiff {
    git_repository* repo = nullptr;
    git_diff_options options{};
};

// The patch of delta `index`; none where libgit2 makes none (an unchanged delta). `work_folder`:
// the diff's new side is the work folder (null for trees and the index, whose sides libgit2
// reads as blobs). Error: libgit2's text.
Result<Patch> delta_patch(git_diff* diff, std::size_t index, const WorkFolderDiff* work_folder);

}  // namespace morvik::git
