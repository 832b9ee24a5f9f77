// Comparing a repository's remote-tracking branches with what the remote advertised.
#include "network/remote_ref_scan.hpp"

#include <set>

#include "core/clock.hpp"
#include "core/unicode_text.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::network {

Result<git::RemoteCheck> remote_ref_scan(const std::string& path, const std::string& remote,
                                         const AdvertisedRefs& advertised, std::uint64_t checked_at) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    const std::set<std::string, std::less<>> on_server(advertised.branches.begin(),
                                                       advertised.branches.end());
    const std::string prefix = "refs/remotes/" + remote + "/";
    git::RemoteCheck check{checked_at, {}, advertised.tags};
    auto walked = git::for_each_reference(repo->get(), [&](git_reference* ref) -> Status {
        std::string_view name = git_reference_name(ref);
        const git_oid* target = git_reference_target(ref);
        if (!is_valid_utf8(name) || !target || !name.starts_with(prefix)) return {};
        std::string_view rest = name.substr(prefix.size());
        if (rest == "HEAD" || on_server.contains(rest)) return {};
        check.missing.emplace(std::string{rest}, git::oid_text(*target));
        return {};
    });
    if (!walked) return fail(walked.error());
    return check;
}

std::uint64_t check_time() {
    auto seconds = now_unix_seconds();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace morvik::network
