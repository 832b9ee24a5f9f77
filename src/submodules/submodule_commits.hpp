// The newest commits of one submodule's repository, with what makes each a good pick: its tags,
// the local branches that contain it, whether it reached the submodule's server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::submodules {

struct SubmoduleCommit {
    std::string id;
    std::string summary;
    std::string author;
    std::int64_t time = 0;
    std::vector<std::string> tags;      // names without "refs/tags/"
    std::vector<std::string> branches;  // local branches whose tip is it or descends from it
    bool on_server = false;             // a remote-tracking reference is it or descends from it
    friend bool operator==(const SubmoduleCommit&, const SubmoduleCommit&) = default;
};

// At most `limit` commits of every branch, remote-tracking branch, tag and HEAD, newest first.
// `sub_path` must be the path of one of the repository's submodule rows ("/" or "\" between
// components), so nothing outside its submodules is opened. Errors: those of open_repo_at, "no
// submodule at {sub_path}", libgit2's text.
Result<std::vector<SubmoduleCommit>> list_submodule_commits(const std::string& path,
                                                            const std::string& sub_path, std::uint64_t limit);

constexpr auto json_shape(json::Tag<SubmoduleCommit>) {
    using json::field;
    return json::record<SubmoduleCommit>(
        "SubmoduleCommit", field("id", &SubmoduleCommit::id), field("summary", &SubmoduleCommit::summary),
        field("author", &SubmoduleCommit::author), field("time", &SubmoduleCommit::time),
        field("tags", &SubmoduleCommit::tags), field("branches", &SubmoduleCommit::branches),
        field("on_server", &SubmoduleCommit::on_server));
}

}  // namespace morvik::submodules
