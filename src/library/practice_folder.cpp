// Preparing the practice folder: an older one is moved aside and old ones are deleted.
#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "library/practice_repository.hpp"

namespace morvik::library {
namespace {

// Clears the way for a new practice repository and then has build_practice_history fill it. An
// existing folder is first renamed to a name with this prefix, then folders with the prefix are
// deleted, and then an empty folder is created. The rename must succeed for the build to go on,
// while the deletion may fail, because the new folder no longer depends on it.
constexpr const char* old_prefix = "practice.old-";

std::string os_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}

// The nanosecond count keeps the names of successive builds apart; a clock set before 1970 gives 0
// instead of a minus sign.
std::string old_folder_name() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return old_prefix + std::to_string(nanos < 0 ? 0 : nanos);
}

// Failures are ignored, so a folder still in use is tried again at the next build.
void delete_old_folders(const std::filesystem::path& data_folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder, error)) {
        if (!entry.path().filename().string().starts_with(old_prefix)) continue;
        // Links and plain files that happen to carry the prefix are left in place.
        if (entry.is_symlink(error) || !entry.is_directory(error)) continue;
        std::filesystem::remove_all(entry.path(), error);
    }
}

}  // namespace

std::filesystem::path practice_work_folder(const std::filesystem::path& data_folder) {
    // The last two names must match those build_practice_history uses for the clone.
    return data_folder / "practice" / "recipe-book";
}

Status build_practice_repository_files(const std::filesystem::path& data_folder) {
    const auto practice = data_folder / "practice";
    std::error_code error;
    // Asks about the link itself and not its target, so even a dangling link is found and refused
    // below. A missing folder skips the whole block.
    auto status = std::filesystem::symlink_status(practice, error);
    if (!error && std::filesystem::exists(status)) {
        if (std::filesystem::is_symlink(status))
            return fail(fmt::format("{} is a link, not Morvik's own folder: it was left as it is",
                                    practice.string()));
        std::filesystem::rename(practice, data_folder / old_folder_name(), error);
        if (error)
            return fail(fmt::format(
                "could not move the old practice repository aside — is a program using a file in it? ({})",
                os_text(error)));
    }
    // Runs after the rename, so the folder just moved aside is deleted in the same build when
    // possible.
    delete_old_folders(data_folder);
    std::filesystem::create_directories(practice, error);
    if (error) return fail(fmt::format("could not create {}: {}", practice.string(), os_text(error)));
    return build_practice_history(practice);
}

}  // namespace morvik::library
