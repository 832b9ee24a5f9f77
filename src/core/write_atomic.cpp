// Writing a stored file whole: create, write, flush to disk, close, rename with retries.
#include "core/write_atomic.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "core/clock.hpp"
#include "core/file_descriptor.hpp"
#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"

namespace morvik {
namespace {

namespace fs = std::filesystem;

constexpr int rename_attempts = 5;
constexpr std::chrono::milliseconds rename_pause{20};

struct Target {
    fs::path folder;
    fs::path name;
};

// The last named part, with trailing separators and "." parts passed over, so "a/b/" names b;
// a path ending in a root or ".." has none.
std::optional<Target> split_target(const fs::path& path) {
    std::optional<fs::path> name;
    fs::path folder, before;
    for (const fs::path& part : path) {
        if (part.empty() || part == ".") continue;
        if (part.has_root_path() || part == "..") {
            name.reset();
        } else {
            name = part;
            folder = before;
        }
        before /= part;
    }
    if (!name || !is_valid_utf8(name->native())) return std::nullopt;
    return Target{folder.empty() ? fs::path(".") : folder, *name};
}

std::string shown(const fs::path& path) {
    return replace_invalid_utf8(path.native());
}

std::string last_os_error() {
    return std::system_category().message(errno);
}

// The permission bits of the existing target, for a file that keeps them.
std::optional<mode_t> target_mode(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mode & 07777;
}

Status write_and_flush(const fs::path& temporary, std::string_view bytes, std::optional<mode_t> mode) {
    // Exclusive and without following links: a name planted since the removal fails the write
    // instead of redirecting it.
    FileDescriptor file{
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666)};
    if (file.get() < 0)
        return fail(fmt::format("could not create {}: {}", shown(temporary), last_os_error()));
    if (mode && ::fchmod(file.get(), *mode) != 0)
        return fail(fmt::format("could not write {}: {}", shown(temporary), last_os_error()));
    if (!write_all(file.get(), bytes))
        return fail(fmt::format("could not write {}: {}", shown(temporary), last_os_error()));
    if (::fsync(file.get()) != 0)
        return fail(fmt::format("could not flush {}: {}", shown(temporary), last_os_error()));
    return {};
}

std::error_code rename_replacing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return error;
}

}  // namespace

Status write_atomic(const fs::path& path, std::string_view bytes, FileAccess access) {
    return write_atomic(path, bytes, rename_replacing, access);
}

Status write_atomic(const fs::path& path, std::string_view bytes, const RenameStep& rename,
                    FileAccess access) {
    auto target = split_target(path);
    if (!target) return fail(fmt::format("{} has no file name", shown(path)));
    const fs::path temporary = target->folder / ("." + target->name.native() + ".tmp");
    // A leftover file or a planted link goes (a link itself, never its target); a folder there
    // stays and fails the exclusive creation below.
    ::unlink(temporary.c_str());
    const std::optional<mode_t> mode =
        access == FileAccess::Private ? std::optional<mode_t>{private_file_mode} : target_mode(path);
    if (auto written = write_and_flush(temporary, bytes, mode); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    std::error_code error;
    for (int attempt = 1; attempt <= rename_attempts; ++attempt) {
        error = rename(temporary, path);
        if (!error) return {};
        // Another program (a virus scanner, a sync tool) may hold the target for a moment.
        sleep_for(rename_pause * attempt);
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(fmt::format("could not rename {} to {}: {}", shown(temporary), shown(path), error.message()));
}

}  // namespace morvik
