// The stat data of files a diff hashed and found as the index holds them, remembered beside their
// ids between calls, as git's index refresh records it, without writing the user's index: a file
// touched with its content unchanged is hashed once, not by every status until git rewrites the
// index. Kept for one content of the index file and of the files that decide how content is hashed
// (the configuration, the attribute files); a file changed within two seconds of being hashed is
// not remembered (a coarse clock would hide a later change in the same step). The files are
// learnt by the diff after one that hashed files it did not list.
#pragma once

#include <git2.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "git/base/file_stamp.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// A tracked file that a diff hashed and found with the index's id.
struct UnchangedFile {
    std::string path;
    git_oid id;
};

class RefreshedFiles {
public:
    // The index the work folder is compared with: `index` (read from `index_file`) itself while
    // nothing is remembered for its content, else a copy of it in memory carrying the remembered
    // stat data. The copy has no file stamp, so libgit2 skips its check of racy entries; the copy's
    // entries not older than the index file are marked to be hashed, as that check would.
    git_index* compared(git_repository* repo, git_index* index, const std::string& index_file);

    // Records the stat data the files have now, taken after `hashed_from` (the diff's start).
    // `hashed_untold`: a diff that does not note them hashed files it did not list.
    void remember(git_repository* repo, git_index* index, const std::string& index_file,
                  const std::vector<UnchangedFile>& files, std::chrono::system_clock::time_point hashed_from,
                  bool hashed_untold);

    // Whether the next diff should note the unchanged files it hashes: noting costs a delta for
    // every unchanged file, so it is done only after a diff hashed files it did not list.
    bool wants_noting() const { return noting_; }

private:
    struct Stat {
        git_oid id;
        git_index_time ctime, mtime;
        std::uint32_t dev = 0, ino = 0, uid = 0, gid = 0, file_size = 0;
    };
    std::vector<FileStamp> basis_of(git_repository* repo, git_index* index,
                                    const std::string& index_file) const;
    void forget();

    std::vector<FileStamp> basis_;  // what the remembered data holds for
    git_oid checksum_{};
    std::map<std::string, Stat> files_;
    Index copy_;
    bool noting_ = false;
};

}  // namespace morvik::git
