// Rotation of the log file: the oldest dated files go, the current file takes the dated name of
// the present moment (UTC), and a new current file starts.
#include "core/log_file.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/app_identity.hpp"
#include "core/clock.hpp"
#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"

namespace morvik {
namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& path) {
    return replace_invalid_utf8(path.native());
}

fs::path current_name() {
    return std::string(product_name) + ".log";
}

// "Morvik_2025-03-07_09-05-31.log"
fs::path rotated_name(TimePoint moment) {
    return fmt::format("{}_{:%Y-%m-%d_%H-%M-%S}.log", product_name,
                       fmt::gmtime(std::chrono::system_clock::to_time_t(moment)));
}

// A rotated file found in the folder; a ".bak" file (the earlier of two rotations within one
// second) counts as one too, so that it is deleted in its turn.
struct RotatedFile {
    std::string stamp;
    bool is_backup = false;
    fs::path path;
};

bool is_stamp(std::string_view text) {
    static constexpr std::string_view shape = "0000-00-00_00-00-00";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

std::optional<RotatedFile> read_rotated_name(const fs::path& path) {
    std::string name = path.filename().native();
    const std::string prefix = std::string(product_name) + "_";
    bool is_backup = name.ends_with(".log.bak");
    if (!name.starts_with(prefix) || !(is_backup || name.ends_with(".log"))) return std::nullopt;
    std::string stamp = name.substr(prefix.size(), name.size() - prefix.size() - (is_backup ? 8 : 4));
    if (!is_stamp(stamp)) return std::nullopt;
    return RotatedFile{stamp, is_backup, path};
}

// Oldest first.
std::vector<RotatedFile> rotated_files(const fs::path& folder) {
    std::vector<RotatedFile> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (auto file = read_rotated_name(entry.path())) files.push_back(*file);
    std::sort(files.begin(), files.end(), [](const RotatedFile& a, const RotatedFile& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.is_backup > b.is_backup;
    });
    return files;
}

void keep_newest(const fs::path& folder, std::size_t count) {
    auto files = rotated_files(folder);
    std::error_code ignored;
    for (std::size_t i = 0; i + count < files.size(); ++i) fs::remove(files[i].path, ignored);
}

}  // namespace

Result<RotatingLogFile> RotatingLogFile::open(const fs::path& folder) {
    if (auto error = create_private_folders(folder))
        return fail(fmt::format("could not create {}: {}", shown(folder), error.message()));
    // Files left beyond the kept number (by an older version, or by a rotation that failed half
    // way) go at once, not only at the next rotation.
    keep_newest(folder, rotated_logs_kept);
    RotatingLogFile log{folder};
    if (auto opened = log.open_current(); !opened) return std::unexpected(opened.error());
    // A file left open by a failed rotation is still usable; the next line tries again and reports.
    if (log.size_ >= log_size_limit)
        if (auto rotated = log.rotate(); !rotated && !log.file_.is_open())
            return std::unexpected(rotated.error());
    return log;
}

Status RotatingLogFile::write(std::string_view line) {
    Status rotated;
    if (size_ > 0 && size_ + line.size() > log_size_limit) rotated = rotate();
    if (!file_.is_open())
        if (auto opened = open_current(); !opened) return opened;
    if (!write_all(file_.get(), line))
        return fail(fmt::format("could not write {}: {}", shown(folder_ / current_name()),
                                std::system_category().message(errno)));
    size_ += line.size();
    // A rotation that failed still leaves the line written to the current file.
    return rotated;
}

Status RotatingLogFile::open_current() {
    const fs::path path = folder_ / current_name();
    file_ =
        FileDescriptor{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, private_file_mode)};
    struct stat status {};
    if (!file_.is_open() || ::fstat(file_.get(), &status) != 0) {
        int cause = errno;
        file_.reset();
        return fail(fmt::format("could not open {}: {}", shown(path), std::system_category().message(cause)));
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    // A file an earlier version made readable to others becomes the user's alone too.
    if ((status.st_mode & 07777) != private_file_mode) ::fchmod(file_.get(), private_file_mode);
    return {};
}

Status RotatingLogFile::rotate() {
    file_.reset();
    keep_newest(folder_, rotated_logs_kept - 1);
    const fs::path dated = folder_ / rotated_name(clock_now());
    std::error_code error;
    if (fs::exists(dated, error)) fs::rename(dated, fs::path(dated) += ".bak", error);
    if (!error) fs::rename(folder_ / current_name(), dated, error);
    auto opened = open_current();
    if (error)
        return fail(fmt::format("could not rotate {}: {}", shown(folder_ / current_name()), error.message()));
    return opened;
}

}  // namespace morvik
