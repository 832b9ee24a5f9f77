// fleet.json: read once at start-up, written once when the machine joins.
#include "fleet/identity.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_descriptor.hpp"
#include "core/logging.hpp"
#include "core/read_stored_file.hpp"

namespace morvik::fleet {
namespace {

namespace fs = std::filesystem;

// Turns the fleet identity into a JSON file and back. Saving fills a temporary file completely and
// then renames it over the target, so the target holds the old record or the new one and not half
// of one. Loading gives no identity when there is nothing usable to read, which new_fleet turns
// into the state "off".
constexpr std::string_view log_target = "morvik_lib::fleet::identity";

std::string os_failure(const fs::path& path, int error) {
    return fmt::format("{}: {} (os error {})", path.string(), std::strerror(error), error);
}

// Created for the user alone; an older temporary file left by a failed save gets the same mode
// before the secret goes into it.
Status write_private_file(const fs::path& path, std::string_view bytes) {
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (!file.is_open() || ::fchmod(file.get(), 0600) != 0) return fail(os_failure(path, errno));
    // The flush has to succeed before save_identity renames the file; otherwise a crash could
    // leave the final name on data that never reached the disk.
    if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0) return fail(os_failure(path, errno));
    return {};
}

}  // namespace

Identity new_identity(std::string join_string, std::string url, std::string fingerprint,
                      std::string server_box, std::string server_sign, std::string machine,
                      const wire::BoxSecret& secret) {
    // The values follow the field order of Identity, and six of them are plain strings, so two
    // swapped ones would still compile.
    return Identity{std::move(join_string),  std::move(url),         std::move(fingerprint),
                    std::move(server_box),   std::move(server_sign), std::move(machine),
                    wire::encode_key(secret)};
}

Result<wire::BoxSecret> identity_box_secret(const Identity& identity) {
    return wire::decode_box_secret(identity.box_secret);
}

std::optional<Identity> load_identity(const fs::path& path) {
    auto bytes = read_stored_file(path);
    if (!bytes || !*bytes) return std::nullopt;
    auto identity = json::read_json<Identity>(**bytes);
    if (!identity) {
        log_warn(log_target, "{} is unreadable ({}): this machine is in no fleet", path.string(),
                 identity.error());
        return std::nullopt;
    }
    return std::move(*identity);
}

Status save_identity(const Identity& identity, const fs::path& path) {
    fs::path temporary = path;
    // Only the last extension is replaced: fleet.json becomes fleet.json.tmp. It stays in the
    // target's folder because a rename cannot cross file systems.
    temporary.replace_extension("json.tmp");
    if (auto written = write_private_file(temporary, json::write_json(identity, json::Layout::Pretty));
        !written)
        return written;
    std::error_code error;
    fs::rename(temporary, path, error);
    // A failed rename leaves the temporary file behind; the next save truncates and reuses it.
    if (error) return fail(os_failure(path, error.value()));
    return {};
}

}  // namespace morvik::fleet
