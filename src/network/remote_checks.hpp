// The recorded remote checks of every repository, stored in remote-checks.json: for each
// repository (by its path text exactly as the job or command received it) and remote, when the
// remote answered, which remote-tracking branches the server no longer had, and the server's tags.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/references/remote_check.hpp"

namespace morvik::git {

// A record as the file writes it: "checked_at", "missing", then "tags" (null when absent).
constexpr auto json_shape(json::Tag<RemoteCheck>) {
    using json::field;
    return json::record<RemoteCheck>("RemoteCheck", field("checked_at", &RemoteCheck::checked_at),
                                     field("missing", &RemoteCheck::missing),
                                     field("tags", &RemoteCheck::tags));
}

}  // namespace morvik::git

namespace morvik::network {

using git::RemoteCheck;

struct RemoteChecks {
    std::map<std::string, git::RepoRemoteChecks> repos;  // repository path text to its remotes' records
    friend bool operator==(const RemoteChecks&, const RemoteChecks&) = default;
};

constexpr auto json_shape(json::Tag<RemoteChecks>) {
    return json::record<RemoteChecks>("RemoteChecks", json::field("repos", &RemoteChecks::repos));
}

// The file's text read strictly: "repos" is required, and in each record "checked_at" and
// "missing"; a key given twice anywhere is refused; unknown keys are skipped. Error: the JSON
// reader's text with its place.
Result<RemoteChecks> parse_remote_checks(std::string_view text);

// A missing file holds no checks. Errors: the system's reading text (or "stream did not contain
// valid UTF-8"), without the path; "{path} is corrupt: {cause}".
Result<RemoteChecks> load_remote_checks(const std::filesystem::path& path);

// The whole file, pretty, through write_atomic; its error texts.
Status save_remote_checks(const RemoteChecks& checks, const std::filesystem::path& path);

// Puts the record in place of any for that repository and remote.
void put_remote_check(RemoteChecks& checks, const std::string& repo, const std::string& remote,
                      RemoteCheck check);

// Enters the tag at the commit (or, with none, strikes it) in the stored tag list of that
// repository and remote; true when there was a record with a tag list to change.
bool change_recorded_tag(RemoteChecks& checks, const std::string& repo, const std::string& remote,
                         const std::string& tag, const std::optional<std::string>& commit);

// The records of the repository whose key is exactly `repo`, or none.
const git::RepoRemoteChecks* find_remote_check(const RemoteChecks& checks, const std::string& repo);

}  // namespace morvik::network
