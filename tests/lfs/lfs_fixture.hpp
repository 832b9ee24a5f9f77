// Repositories that use Git LFS, made by git with Debian's git-lfs as the oracle, and the program's
// own staging of LFS files into them.
#pragma once

#include <git2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "lfs/clean_to_pointer.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

// A repository with the LFS filter installed in its own configuration and "*.bin filter=lfs"
// committed.
inline TempRepo lfs_repo(const std::string& attributes = "*.bin filter=lfs diff=lfs merge=lfs -text\n") {
    TempRepo repo = TempRepo::empty();
    repo.git({"lfs", "install", "--local"});
    repo.write(".gitattributes", attributes);
    repo.commit_all("attributes");
    return repo;
}

inline git::Repository open_or_die(const std::filesystem::path& folder) {
    auto repo = git::open_repo_at(folder.string());
    if (!repo) throw std::runtime_error(repo.error());
    return std::move(*repo);
}

// Stages the paths through the program's LFS step and writes the index.
inline void stage_lfs(const std::filesystem::path& folder, const std::vector<std::string>& paths) {
    auto repo = open_or_die(folder);
    git_index* raw = nullptr;
    ASSERT_EQ(git_repository_index(&raw, repo.get()), 0);
    git::Index index{raw};
    for (const auto& path : paths) {
        auto staged = git::stage_through(lfs::lfs_clean_filter(), repo.get(), index.get(), path);
        ASSERT_TRUE(staged.has_value()) << staged.error();
    }
    ASSERT_EQ(git_index_write(index.get()), 0);
}

// The paths libgit2's status shows changed in the work tree (what working_changes reads).
inline std::vector<std::string> unstaged_paths(const std::filesystem::path& folder) {
    auto repo = open_or_die(folder);
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
    git_status_list* raw = nullptr;
    if (git_status_list_new(&raw, repo.get(), &options) < 0) throw std::runtime_error("no status");
    git::StatusList list{raw};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i)
        paths.push_back(git_status_byindex(list.get(), i)->index_to_workdir->new_file.path);
    return paths;
}

// The mode bits as `stat -c %a` prints them.
inline std::string mode_text(const std::filesystem::path& file) {
    auto run = run_program({"stat", "-c", "%a", file.string()});
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run.out;
}

// A content of the given length that is no pointer.
inline std::string content_of(std::size_t length, char seed = 'a') {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(seed + i % 23);
    return text;
}

}  // namespace morvik::test
