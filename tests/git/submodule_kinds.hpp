// A path "p" that is a checked-out submodule on one side and another kind (nothing, a folder, a
// file, a link) on the other, with work of its own in the submodule: the fixtures of the tests
// that check no operation deletes a submodule's work where git keeps it.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_repo.hpp"

namespace morvik::test {

enum class OtherKind { Nothing, Folder, File, Link };

inline const char* other_kind_name(OtherKind kind) {
    switch (kind) {
        case OtherKind::Nothing:
            return "nothing";
        case OtherKind::Folder:
            return "folder";
        case OtherKind::File:
            return "file";
        case OtherKind::Link:
            return "link";
    }
    return "";
}

constexpr OtherKind other_kinds[] = {OtherKind::Nothing, OtherKind::Folder, OtherKind::File, OtherKind::Link};

// Whether the kind takes the submodule's folder away: git deletes the folder then, with whatever
// work the submodule had in it.
inline bool replaces_the_folder(OtherKind kind) {
    return kind == OtherKind::File || kind == OtherKind::Link;
}

// "p" made anew as the kind (nothing: removed); the folder holds `folder_file`.
inline void make_other(const TempRepo& repo, OtherKind kind, const std::string& folder_file = "inner.txt") {
    const std::filesystem::path p = repo.path() / "p";
    std::filesystem::remove_all(p);
    switch (kind) {
        case OtherKind::Nothing:
            break;
        case OtherKind::Folder:
            repo.write("p/" + folder_file, "folder's own\n");
            break;
        case OtherKind::File:
            repo.write("p", "file\n");
            break;
        case OtherKind::Link:
            std::filesystem::create_symlink("other.txt", p);
            break;
    }
}

// "p" added as a submodule of `sub` (its commits in .git/modules/p), not committed.
inline void add_submodule(const TempRepo& repo, const TempRepo& sub, const std::string& at = "p") {
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.path_text(), at});
}

// The submodule's own work: its committed file edited, and an untracked file beside it.
inline void give_submodule_work(const TempRepo& repo, const std::string& at = "p") {
    repo.write(at + "/file1.txt", "edited in the submodule\n");
    repo.write(at + "/untracked.txt", "untracked in the submodule\n");
}

// A repository with other.txt whose HEAD has "p" as a submodule of `sub`, and whose tag "other"
// has "p" as the kind; the submodule carries work of its own when `with_work`.
inline TempRepo submodule_over(const TempRepo& sub, OtherKind kind, bool with_work,
                               const std::string& folder_file = "inner.txt") {
    auto repo = TempRepo::empty();
    repo.write("other.txt", "other\n");
    repo.commit_all("base");
    make_other(repo, kind, folder_file);
    repo.commit_all("other kind");
    repo.git({"tag", "other"});
    if (kind != OtherKind::Nothing) repo.git({"rm", "-rq", "p"});
    std::filesystem::remove_all(repo.path() / "p");
    add_submodule(repo, sub);
    repo.commit_all("submodule");
    if (with_work) give_submodule_work(repo);
    return repo;
}

// A repository with other.txt whose HEAD has "p" as the kind, and a submodule of `sub` added
// over it, not committed.
inline TempRepo submodule_added_over(const TempRepo& sub, OtherKind kind) {
    auto repo = TempRepo::empty();
    repo.write("other.txt", "other\n");
    make_other(repo, kind);
    repo.commit_all("other kind");
    if (kind != OtherKind::Nothing) repo.git({"rm", "-rq", "p"});
    std::filesystem::remove_all(repo.path() / "p");
    add_submodule(repo, sub);
    return repo;
}

}  // namespace morvik::test
