// The one writer of stored files: a temporary file beside the target, forced to disk, then
// renamed over the target, so a reader never sees half a file.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "core/result.hpp"

namespace morvik {

// Whose eyes the written file is for: the program's stored files are the user's alone; a file of
// the user's own (in a work folder) keeps the target's permissions, or the umask's for a new one.
enum class FileAccess { Private, LikeTarget };

// Replaces `path` with exactly `bytes` through ".{name}.tmp" in the target's folder (the working
// folder for a bare name). The folder is not created. A leftover temporary file (or a link planted
// under its name) is removed, and the temporary file is then created exclusively, so that nothing
// but a new file is ever written. The rename is tried five times, sleeping
// 20, 40, 60, 80 and 100 ms after the failed attempts. Errors: "{path} has no file name",
// "could not create {tmp}: {cause}", "could not write {tmp}: {cause}", "could not flush {tmp}:
// {cause}", "could not rename {tmp} to {path}: {cause}" (the temporary file removed first).
Status write_atomic(const std::filesystem::path& path, std::string_view bytes,
                    FileAccess access = FileAccess::Private);

// The rename step; tests put one in that fails the way a target held open by another program does.
using RenameStep =
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

Status write_atomic(const std::filesystem::path& path, std::string_view bytes, const RenameStep& rename,
                    FileAccess access = FileAccess::Private);

}  // namespace morvik
