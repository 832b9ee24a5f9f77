// Reading and writing known_hosts.json.
#include "sshtrust/known_hosts_file.hpp"

#include <fmt/format.h>

#include "core/json_record.hpp"
#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"
#include "sshtrust/known_hosts_json.hpp"
#include "sshtrust/ssh_known_hosts_file.hpp"

namespace morvik::sshtrust {
namespace {

// A host's value as the file holds it: a Host object, or (the older shape) the fingerprint of
// its one trusted key.
struct StoredHost {
    Host host;
};

// Kept apart from WrittenKnownHosts because reading is laxer than writing: hosts pass through
// StoredHost, which takes both shapes, and an absent member is not an error.
struct StoredKnownHosts {
    json::Value version;  // never read: any value, or none
    bool confirm_over_https = true;
    std::map<std::string, StoredHost> hosts;
};

// Here hosts map straight to Host, so a store read from the older shape is written back with full
// objects on the next save.
struct WrittenKnownHosts {
    std::int64_t version = 2;
    bool confirm_over_https = true;
    std::map<std::string, Host> hosts;
};

constexpr auto json_shape(json::Tag<StoredKnownHosts>) {
    using json::field;
    return json::record<StoredKnownHosts>(
        "KnownHostsFile", field("version", &StoredKnownHosts::version).or_default(),
        field("confirm_over_https", &StoredKnownHosts::confirm_over_https).or_default(),
        field("hosts", &StoredKnownHosts::hosts).or_default());
}

constexpr auto json_shape(json::Tag<WrittenKnownHosts>) {
    using json::field;
    return json::record<WrittenKnownHosts>(
        "KnownHostsFile", field("version", &WrittenKnownHosts::version),
        field("confirm_over_https", &WrittenKnownHosts::confirm_over_https),
        field("hosts", &WrittenKnownHosts::hosts));
}

}  // namespace
}  // namespace morvik::sshtrust

namespace morvik::json {

template <>
struct Codec<sshtrust::StoredHost> {
    static Decoded<sshtrust::StoredHost> decode(const Value& v, Context c) {
        // The JSON kind alone chooses the shape, before any member is looked at.
        if (v.kind == Kind::String) {
            sshtrust::StoredHost stored;
            // A bare string holds nothing but the fingerprint, so key type, key text and last
            // sighting are none and the trust time is 0. Without type and key text,
            // append_host_lines leaves such a key out of the SSH known-hosts file.
            stored.host.keys.push_back(
                sshtrust::Key{std::nullopt, std::nullopt, v.text, 0, sshtrust::HowEarlier{}, std::nullopt});
            return stored;
        }
        // Arrays go the same way as objects because the record reader also accepts a record's
        // members by position.
        if (v.kind == Kind::Object || v.kind == Kind::Array) {
            auto host = decode_value<sshtrust::Host>(v, c);
            if (!host) return std::unexpected(std::move(host.error()));
            return sshtrust::StoredHost{std::move(*host)};
        }
        return std::unexpected(DecodeError{"data did not match any variant of untagged enum Stored", {}});
    }
    static Value encode(const sshtrust::StoredHost& stored) { return json::encode(stored.host); }
};

}  // namespace morvik::json

namespace morvik::sshtrust {

Result<KnownHosts> parse_known_hosts_file(std::string_view text) {
    auto stored = json::read_json<StoredKnownHosts>(text);
    if (!stored) return fail(stored.error());
    KnownHosts store;
    store.confirm_over_https = stored->confirm_over_https;
    // The names come out of a map, so none repeats and emplace drops no host. Moving is fine
    // because stored is local and not used again.
    for (auto& [name, host] : stored->hosts) store.hosts.emplace(name, std::move(host.host));
    return store;
}

Result<KnownHosts> load_known_hosts(const std::filesystem::path& path) {
    auto text = read_stored_file(path);
    if (!text) return fail(text.error());
    // Two layers are tested in turn: the outer result fails when the read failed, the inner
    // optional is none when there is no file. A file that exists but is empty still goes to the
    // parser.
    if (!*text) return KnownHosts{};
    auto store = parse_known_hosts_file(**text);
    if (!store) return fail(fmt::format("{} is corrupt: {}", path.string(), store.error()));
    return store;
}

std::string known_hosts_file_text(const KnownHosts& store) {
    WrittenKnownHosts written{2, store.confirm_over_https, store.hosts};
    return json::write_json(written, json::Layout::Pretty);
}

Status save_known_hosts(const KnownHosts& store, const std::filesystem::path& path) {
    // The JSON goes first because load_known_hosts reads only that file; the SSH file is derived
    // from the store. If the second write fails, the JSON already holds the new state.
    if (auto written = write_atomic(path, known_hosts_file_text(store)); !written) return written;
    // A bare file name such as "known_hosts.json" has no parent, so there is no data folder to
    // look for the SSH file in.
    if (!path.has_parent_path()) return {};
    return write_ssh_known_hosts(path.parent_path(), store);
}

}  // namespace morvik::sshtrust
