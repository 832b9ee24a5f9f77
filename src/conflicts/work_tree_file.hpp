// A conflicted file's place in the work tree, and reading and writing it there without ever
// following a link: a link at the file's place is read as nothing and replaced when written, and
// folders above it must resolve inside the work tree and outside the git folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace morvik::conflicts {

struct WorkTreeFile {
    std::string file;  // as the caller gave it, for messages
    std::filesystem::path work_tree;
    std::filesystem::path git_dir;   // the repository's git folder
    std::filesystem::path relative;  // the plain components, "." ones left out
    std::filesystem::path full() const { return work_tree / relative; }
};

// Checks `file`: not empty; split at '/' and '\', no root or drive prefix, no ".." or ".git"
// component and no leading "." component. Error: "not a path inside the repository: {file}".
Result<WorkTreeFile> check_work_tree_path(const std::filesystem::path& work_tree,
                                          const std::filesystem::path& git_dir, const std::string& file);

enum class MissingFolders { Leave, Create };
enum class Parent { Present, Missing };

// Checks the folders above the file, creating missing ones when asked. A folder that resolves
// outside the work tree or into the git folder gives "not a path inside the repository: {file}";
// a folder that cannot be made gives "could not write {file}: {cause}".
Result<Parent> check_parent_folders(const WorkTreeFile& target, MissingFolders missing);

// The file's bytes; none when it is missing, not a regular file (a link included) or unreadable,
// or when its folders do not pass check_parent_folders.
std::optional<std::string> read_work_file(const WorkTreeFile& target);

enum class FileMode { Regular, Executable };
enum class ExistingMode { Keep, Set };

// Writes the bytes, creating or truncating the file; a link or other special file at its place
// is removed first. A new file gets 0666, or 0777 when executable, less the umask; with
// ExistingMode::Set an existing file's execute bits follow `mode` as well. The folders must have
// passed check_parent_folders. Error: "could not write {file}: {cause}".
Status write_work_file(const WorkTreeFile& target, std::string_view bytes, FileMode mode,
                       ExistingMode existing);

// Makes a symbolic link to `link_target` at the file's place, removing what is there first.
// Error: "could not write {file}: {cause}".
Status write_work_link(const WorkTreeFile& target, std::string_view link_target);

// Removes the file (a link itself, never what it points at); failures are ignored.
void remove_work_file(const WorkTreeFile& target);

}  // namespace morvik::conflicts
