// Writing a conflict's result and taking a side, both limited to a path that is conflicted now.
#include "conflicts/conflict_resolution.hpp"

#include <fmt/format.h>
#include <git2.h>
#include <git2/sys/index.h>

#include <cerrno>
#include <system_error>

#include "conflicts/conflict_entries.hpp"
#include "conflicts/conflict_repository.hpp"
#include "conflicts/conflict_versions.hpp"
#include "conflicts/work_tree_file.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lock_file_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/filters/driver_filter.hpp"
#include "lfs/index_entry_for_file.hpp"

namespace morvik::conflicts {
namespace {

// The opened repository, its index and the conflict of a checked path.
struct OpenConflict {
    // Members are destroyed in reverse order, so the index declared after the repository is
    // released before it.
    ConflictRepository opened;
    git::Index index;
    WorkTreeFile target;
    ConflictEntries entries;
};

// The path is checked before the index is read, so a path outside the work tree fails with its own
// error and is not looked up as a conflict. Nothing is changed on disk here; the callers get all
// four parts together or an error.
Result<OpenConflict> open_conflict(const std::string& folder, const std::string& file) {
    auto opened = open_conflict_repository(folder);
    if (!opened) return fail(opened.error());
    auto target = check_work_tree_path(opened->work_tree, git_repository_path(opened->repo.get()), file);
    if (!target) return fail(target.error());
    auto index = read_repository_index(opened->repo.get());
    if (!index) return fail(index.error());
    // Only a path conflicted now is written: anything else would let a caller overwrite any
    // file of the work tree.
    auto entries = find_conflict(index->get(), file);
    if (!entries) return fail(entries.error());
    return OpenConflict{std::move(*opened), std::move(*index), std::move(*target), std::move(*entries)};
}

// Skips a carriage return that stands before a line feed, then puts one before each line feed, so
// an ending that is already CR LF is not doubled: "a\r\nb\n" becomes "a\r\nb\r\n". A carriage
// return elsewhere is copied as it is.
std::string with_crlf(const std::string& content) {
    std::string out;
    // Room for one added byte per 16 bytes of content; text with shorter lines still works and
    // only makes the string grow again.
    out.reserve(content.size() + content.size() / 16);
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
        if (content[i] == '\n') out += '\r';
        out += content[i];
    }
    return out;
}

// Every mode but the executable one gives Regular, a link's mode included, so take_file sorts
// links out before it gets here.
FileMode file_mode_of(const ConflictEntry& entry) {
    return entry.raw.mode == GIT_FILEMODE_BLOB_EXECUTABLE ? FileMode::Executable : FileMode::Regular;
}

// Index calls change only the copy in memory until this write. Each way of taking a side therefore
// calls it after its last index change, and a failure before it leaves the index on disk still in
// conflict.
Status write_index(git_index* index) {
    if (int rc = git_index_write(index); rc < 0) return fail(git::take_index_write_error(index, rc).text());
    return {};
}

// With the parent folder missing there is no file to remove, so the folder is left missing and
// only the index changes.
Result<std::string> take_deletion(OpenConflict& conflict) {
    auto parent = check_parent_folders(conflict.target, MissingFolders::Leave);
    if (!parent) return fail(parent.error());
    if (*parent == Parent::Present) remove_work_file(conflict.target);
    // Removing by path also takes the conflict's stages out of the index and keeps them in the
    // resolve-undo list, so no separate conflict removal is needed.
    if (int rc = git_index_remove_bypath(conflict.index.get(), conflict.target.file.c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    if (auto written = write_index(conflict.index.get()); !written) return fail(written.error());
    return equiv::git_command_with_paths({"rm", "-q"}, {conflict.target.file});
}

// Builds text only and runs nothing. Checking a side out leaves the path conflicted in git, so the
// add must follow: "theirs" gives a checkout with --theirs, then an add of the same file.
std::string checkout_and_add(const std::string& side, const std::string& file) {
    return equiv::git_command_with_paths({"checkout", "--" + side}, {file}) + " && " +
           equiv::git_command_with_paths({"add"}, {file});
}

// Works on the index alone. The conflict's stages are removed first, because git_index_add would
// put the new entry beside them and the path would stay conflicted.
Result<std::string> take_submodule(OpenConflict& conflict, const ConflictEntry& chosen) {
    const auto& file = conflict.target.file;
    if (int rc = git_index_remove_bypath(conflict.index.get(), file.c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    git_index_entry entry = chosen.raw;
    entry.mode = GIT_FILEMODE_COMMIT;
    // The flags hold the stage, which is 2 for ours and 3 for theirs in an entry read from a
    // conflict. Zero makes it stage 0, the resolved one.
    entry.flags = 0;
    // The entry only borrows this text; it has to live until git_index_add has made its own copy,
    // and the conflict's target keeps it that long.
    entry.path = file.c_str();
    if (int rc = git_index_add(conflict.index.get(), &entry); rc < 0)
        return fail(git::take_git_error(rc).text());
    if (auto written = write_index(conflict.index.get()); !written) return fail(written.error());
    // git checkout --theirs -- sub would record the commit checked out in the submodule, not theirs.
    return equiv::git_command_line(
        {"update-index", "--cacheinfo", fmt::format("160000,{},{}", git::oid_text(chosen.raw.id), file)});
}

// The stage-0 entry gets the chosen side's mode even where the work tree cannot carry it (a
// repository with core.fileMode or core.symlinks off).
Status keep_entry_mode(git_index* index, const std::string& file, std::uint32_t mode) {
    // Looks up stage 0, so the path must have been added before this call. When a link, mode
    // 120000, was recorded as a plain file, mode 100644, the entry is added again with the link's
    // mode and the same blob id.
    const git_index_entry* added = git_index_get_bypath(index, file.c_str(), 0);
    if (added == nullptr || added->mode == mode) return {};
    git_index_entry entry = *added;
    entry.mode = mode;
    if (int rc = git_index_add(index, &entry); rc < 0) return fail(git::take_git_error(rc).text());
    return {};
}

// The link is written first because git_index_add_bypath reads what is in the work tree at that
// path. That call also moves the conflict to the resolve-undo list, which take_regular_file has to
// do through resolve_with_entry.
Status take_link(OpenConflict& conflict, const ConflictEntry& chosen, std::string_view target) {
    const auto& file = conflict.target.file;
    if (auto written = write_work_link(conflict.target, target); !written) return written;
    if (int rc = git_index_add_bypath(conflict.index.get(), file.c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    return keep_entry_mode(conflict.index.get(), file, chosen.raw.mode);
}

// The conflict goes to the resolve-undo list, as adding the path moves it there.
Status resolve_with_entry(OpenConflict& conflict, lfs::OwnedIndexEntry entry) {
    git_index* index = conflict.index.get();
    const auto& sides = conflict.entries;
    // A side without an entry is recorded with mode 0 and no id, which is how the resolve-undo
    // list marks a stage that did not exist.
    auto mode_of = [](const std::optional<ConflictEntry>& side) { return side ? side->raw.mode : 0u; };
    auto id_of = [](const std::optional<ConflictEntry>& side) { return side ? &side->raw.id : nullptr; };
    if (int rc = git_index_reuc_add(index, entry.path.c_str(), mode_of(sides.ancestor), id_of(sides.ancestor),
                                    mode_of(sides.ours), id_of(sides.ours), mode_of(sides.theirs),
                                    id_of(sides.theirs));
        rc < 0)
        return fail(git::take_git_error(rc).text());
    // Neither this call nor git_index_add writes an undo record, so the record is made above.
    // Without this removal the stages 1 to 3 would remain next to the new stage 0 entry.
    if (int rc = git_index_conflict_remove(index, entry.path.c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    if (int rc = git_index_add(index, entry.get()); rc < 0) return fail(git::take_git_error(rc).text());
    return {};
}

// As git adds the side back: its own blob, which cleaning what was smudged gives back; cleaning
// the stored bytes instead would store an encrypting driver's ciphertext encrypted twice.
Status take_regular_file(OpenConflict& conflict, const ConflictEntry& chosen, std::string_view smudged) {
    const auto& file = conflict.target.file;
    // The file gets the chosen side's executable bit even when it already exists, whereas
    // write_conflict_result keeps the mode of an existing file.
    if (auto written = write_work_file(conflict.target, smudged, file_mode_of(chosen), ExistingMode::Set);
        !written)
        return written;
    auto entry = lfs::index_entry_for_file(conflict.target.work_tree, file, chosen.raw.id, chosen.raw.mode);
    if (!entry) return fail(entry.error());
    return resolve_with_entry(conflict, std::move(*entry));
}

// Reading the blob and running the filter come before the first change, so a failure there leaves
// folders, file and index as they were. After that the order is parent folders, file, index in
// memory, index on disk.
Result<std::string> take_file(OpenConflict& conflict, const ConflictEntry& chosen, const std::string& side) {
    git_blob* raw = nullptr;
    if (int rc = git_blob_lookup(&raw, conflict.opened.repo.get(), &chosen.raw.id); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Blob blob{raw};
    // A view into the blob's own memory, valid while the blob handle lives. The length is given
    // because the content may hold NUL bytes.
    std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                           static_cast<std::size_t>(git_blob_rawsize(blob.get())));
    // As git checks a side out: a file through its path's filter driver, before anything changes.
    auto content = chosen.is_link()
                       ? Result<std::string>(std::string(bytes))
                       : git::smudged_by_driver(conflict.opened.repo.get(), conflict.target.file, bytes);
    if (!content) return fail(content.error());
    // The chosen side's file may lie in a folder the work tree no longer has, so missing folders
    // are made here, unlike in take_deletion.
    if (auto parent = check_parent_folders(conflict.target, MissingFolders::Create); !parent)
        return fail(parent.error());
    auto taken = chosen.is_link() ? take_link(conflict, chosen, *content)
                                  : take_regular_file(conflict, chosen, *content);
    if (!taken) return fail(taken.error());
    if (auto saved = write_index(conflict.index.get()); !saved) return fail(saved.error());
    return checkout_and_add(side, conflict.target.file);
}

}  // namespace

// Writes the work-tree file and never the index, so the same path can be written again or settled
// with take_side afterwards.
Status write_conflict_result(const std::string& folder, const std::string& file, const std::string& content) {
    auto conflict = open_conflict(folder, file);
    if (!conflict) return fail(conflict.error());
    auto versions = read_conflict_versions(conflict->opened.repo.get(), conflict->entries);
    // Versions of another kind than text come back empty, so the kind is tested first and such
    // content is written unchanged. For text with a CR LF in ours, "x\ny\n" is written as
    // "x\r\ny\r\n".
    bool crlf = versions.kind == ConflictKind::Text && text_eol(versions.ours) == "\r\n";
    auto parent = check_parent_folders(conflict->target, MissingFolders::Leave);
    if (!parent) return fail(parent.error());
    // The missing folder is reported in the words of a failed write, using the system's text for
    // ENOENT, and is not created.
    if (*parent == Parent::Missing)
        return fail(fmt::format("could not write {}: {}", file, std::system_category().message(ENOENT)));
    // Without an entry of ours there is no mode to follow, so Regular is passed.
    auto mode = conflict->entries.ours ? file_mode_of(*conflict->entries.ours) : FileMode::Regular;
    return write_work_file(conflict->target, crlf ? with_crlf(content) : content, mode, ExistingMode::Keep);
}

Status require_index_unlocked(const std::string& folder) {
    auto opened = open_conflict_repository(folder);
    if (!opened) return fail(opened.error());
    return git::require_no_lock_files(opened->repo.get(), {.index = true});
}

Result<std::string> take_side(const std::string& folder, const std::string& file, const std::string& side) {
    auto conflict = open_conflict(folder, file);
    if (!conflict) return fail(conflict.error());
    if (side != "ours" && side != "theirs") return fail(fmt::format("no such side: {}", side));
    // Every side ends in an index write: a lock found then would leave the file changed alone.
    if (auto free = git::require_no_lock_files(conflict->opened.repo.get(), {.index = true}); !free)
        return fail(free.error());
    // An empty entry means that side deleted the file, so it must be tested before chosen is
    // dereferenced. Submodules are split off next because their id names a commit, which the blob
    // lookup in take_file could not find.
    const auto& chosen = side == "ours" ? conflict->entries.ours : conflict->entries.theirs;
    if (!chosen) return take_deletion(*conflict);
    if (chosen->is_submodule()) return take_submodule(*conflict, *chosen);
    return take_file(*conflict, *chosen, side);
}

}  // namespace morvik::conflicts
