// remote-checks.json: reading it strictly, writing it whole.
#include "network/remote_checks.hpp"

#include <fmt/format.h>

#include <set>

#include "core/read_stored_file.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"

namespace morvik::network {
namespace {

using json::Value;

// The first key the object gives twice; the maps of the file refuse one as the records do.
std::optional<json::DecodeError> repeated_key(const Value& object) {
    // A value of the wrong kind is no concern of this check; decoding judges its shape afterwards.
    if (!object.is_object()) return std::nullopt;
    // The views point into the object's own keys, so no text is copied; the set must not outlive
    // the object.
    std::set<std::string_view> seen;
    for (const auto& member : object.members)
        if (!seen.insert(member.key).second) return json::duplicate_field(member.key, member.key_end);
    return std::nullopt;
}

// Repeated keys in the maps: the repositories, their remotes, and each record's missing and tags.
std::optional<json::DecodeError> repeated_map_key(const Value& root) {
    // A missing "repos" is left for the decoder to report.
    const Value* repos = root.is_object() ? root.find("repos") : nullptr;
    if (!repos) return std::nullopt;
    if (auto repeated = repeated_key(*repos)) return repeated;
    for (const auto& repo : repos->members) {
        if (auto repeated = repeated_key(repo.value)) return repeated;
        for (const auto& remote : repo.value.members)
            for (const char* map : {"missing", "tags"})
                if (const Value* inner = remote.value.is_object() ? remote.value.find(map) : nullptr)
                    if (auto repeated = repeated_key(*inner)) return repeated;
    }
    return std::nullopt;
}

}  // namespace

Result<RemoteChecks> parse_remote_checks(std::string_view text) {
    auto value = json::parse_json(text);
    if (!value) return fail(value.error());
    // This has to look at the parsed tree: once decoded into a std::map, a key can exist only once
    // and the repetition would no longer show.
    if (auto repeated = repeated_map_key(*value)) return fail(repeated->text());
    return json::decode<RemoteChecks>(*value);
}

Result<RemoteChecks> load_remote_checks(const std::filesystem::path& path) {
    auto bytes = read_stored_file(path);
    if (!bytes) return fail(bytes.error());
    // The outer result tells of a reading failure, the inner optional of a file that does not
    // exist.
    if (!*bytes) return RemoteChecks{};
    if (!is_valid_utf8(**bytes)) return fail("stream did not contain valid UTF-8");
    auto checks = parse_remote_checks(**bytes);
    if (!checks) return fail(fmt::format("{} is corrupt: {}", path.string(), checks.error()));
    return checks;
}

Status save_remote_checks(const RemoteChecks& checks, const std::filesystem::path& path) {
    // The file is replaced as a whole, so `checks` must hold every record that is to be kept, not
    // only the changed one.
    return write_atomic(path, json::write_json(checks, json::Layout::Pretty));
}

void put_remote_check(RemoteChecks& checks, const std::string& repo, const std::string& remote,
                      RemoteCheck check) {
    // Creates the repository's entry when it has none. An older record is replaced entirely: its
    // missing branches and tags are not merged into the new one.
    checks.repos[repo].insert_or_assign(remote, std::move(check));
}

bool change_recorded_tag(RemoteChecks& checks, const std::string& repo, const std::string& remote,
                         const std::string& tag, const std::optional<std::string>& commit) {
    auto found = checks.repos.find(repo);
    if (found == checks.repos.end()) return false;
    auto check = found->second.find(remote);
    // An absent tag list is not the same as an empty one: it is left absent, so that a single tag
    // is never taken for the server's whole list.
    if (check == found->second.end() || !check->second.tags) return false;
    if (commit)
        check->second.tags->insert_or_assign(tag, *commit);
    else
        check->second.tags->erase(tag);
    // True means that a list was there, not that it changed: striking a tag it does not hold also
    // gives true.
    return true;
}

// Looks up without creating an entry. The pointer leads into `checks` and holds only while that
// entry exists.
const git::RepoRemoteChecks* find_remote_check(const RemoteChecks& checks, const std::string& repo) {
    auto found = checks.repos.find(repo);
    return found == checks.repos.end() ? nullptr : &found->second;
}

}  // namespace morvik::network
