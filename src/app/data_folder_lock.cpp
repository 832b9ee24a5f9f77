// The lock on the data folder: flock on morvik.lock, taken without waiting.
#include "app/data_folder_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "core/unicode_text.hpp"

namespace morvik::app {

Result<DataFolderLock> lock_data_folder(const std::filesystem::path& folder) {
    const std::string shown = replace_invalid_utf8(folder.native());
    auto failure = [&](int error) {
        return fail(fmt::format("could not lock the data folder {}: {}", shown,
                                std::generic_category().message(error)));
    };
    const auto path = folder / "morvik.lock";
    // O_CLOEXEC keeps programs started later from inheriting the descriptor and with it the lock.
    // O_NOFOLLOW makes the open fail when morvik.lock is a symbolic link.
    FileDescriptor file{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (!file.is_open()) return failure(errno);
    int rc = 0;
    // A signal can interrupt the call, which is then simply repeated.
    do rc = ::flock(file.get(), LOCK_EX | LOCK_NB);
    while (rc < 0 && errno == EINTR);
    // Only this error means that the lock is held elsewhere, so it is told apart before the
    // general failure.
    if (rc < 0 && errno == EWOULDBLOCK)
        return fail(fmt::format("another Morvik is already running on the data folder {}", shown));
    if (rc < 0) return failure(errno);
    // The lock lasts while the descriptor is open, so the caller must keep the result.
    return DataFolderLock{std::move(file)};
}

}  // namespace morvik::app
