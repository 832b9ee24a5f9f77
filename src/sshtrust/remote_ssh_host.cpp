// Reading the SSH host out of a remote URL.
#include "sshtrust/remote_ssh_host.hpp"

#include <fmt/format.h>
#include <git2.h>

#include <algorithm>
#include <charconv>

#include "core/unicode_text.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/remote_config.hpp"

namespace morvik::sshtrust {
namespace {

// Parses remote URLs into a host and port, and groups repositories by the hosts they reach.
// ssh_address_of_remote_url is the one parser behind the public functions: it sends ssh schemes to
// ssh_url_host and the rest to scp_like_host. hosts_used_by opens each repository, reads its fetch
// URLs and keys the result with known_host_name, so its keys match names in the known-hosts store.
// Text that does not parse gives none, never an error.
std::optional<int> port_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // One plus sign is accepted, so "+22" is 22, but from_chars would still take a minus sign's
    // text as an error, and "++22" is refused here.
    if (text.empty() || text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The 16-bit type makes from_chars refuse 65536 as out of range; the end check refuses
    // trailing text such as "22x".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return port;
}

struct SshAddress {
    std::string host;
    int port = 22;
};

std::optional<std::string> bare_host(std::string_view host) {
    while (host.starts_with('[')) host.remove_prefix(1);
    while (host.ends_with(']')) host.remove_suffix(1);
    // "[::1]" becomes "::1", while "[]" has nothing left and names no host.
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::optional<SshAddress> ssh_url_host(std::string_view rest) {
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    // The last '@' ends the user part, so a user name that itself contains '@' does not spill into
    // the host.
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    int port = 22;
    // The text after the last colon is a port only if it parses as one. "host:2222" splits into
    // host and 2222; in "[::1]" the tail "1]" is no number, so the address stays whole and the
    // port stays 22.
    if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos)
        if (auto given = port_number(host.substr(colon + 1))) {
            host = host.substr(0, colon);
            port = *given;
        }
    auto bare = bare_host(host);
    if (!bare) return std::nullopt;
    return SshAddress{*bare, port};
}

std::optional<SshAddress> scp_like_host(std::string_view url) {
    std::size_t colon = url.find(':');
    // A colon at index 1 is taken for a drive letter, as in "C:\repo", so one-letter host names
    // are not recognised either.
    if (colon == std::string_view::npos || colon < 2) return std::nullopt;
    std::string_view before = url.substr(0, colon);
    // A separator before the colon means a local path, such as "./a:b".
    if (before.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    if (url.substr(colon + 1).starts_with("//")) return std::nullopt;
    if (std::size_t at = before.rfind('@'); at != std::string_view::npos) before.remove_prefix(at + 1);
    auto bare = bare_host(before);
    if (!bare) return std::nullopt;
    return SshAddress{*bare, 22};
}

std::optional<SshAddress> ssh_address_of_remote_url(std::string_view url) {
    if (url.starts_with("https://") || url.starts_with("http://") || url.starts_with("file://"))
        return std::nullopt;
    for (std::string_view scheme : {"ssh://", "git+ssh://", "ssh+git://"})
        if (url.starts_with(scheme)) return ssh_url_host(url.substr(scheme.size()));
    return scp_like_host(url);
}

std::vector<std::string> remote_urls(const std::string& path) {
    std::vector<std::string> urls;
    // Opened with the generated configuration, so that the program's URL rewrites apply.
    auto repository = git::open_repo_at(path);
    if (!repository) return urls;
    if (auto found = git::remote_fetch_urls(repository->get()))
        for (auto& url : *found)
            if (is_valid_utf8(url)) urls.push_back(std::move(url));
    git_error_clear();  // nothing of a passed-over repository is reported
    return urls;
}

}  // namespace

std::optional<std::string> ssh_host_of_remote_url(std::string_view url) {
    auto address = ssh_address_of_remote_url(url);
    if (!address) return std::nullopt;
    return address->host;
}

std::optional<int> ssh_port_of_remote_url(std::string_view url) {
    auto address = ssh_address_of_remote_url(url);
    if (!address) return std::nullopt;
    return address->port;
}

std::string known_host_name(std::string_view host, int port) {
    if (port == 22) return std::string(host);
    return fmt::format("[{}]:{}", host, port);
}

std::optional<std::string> known_host_of_remote_url(std::string_view url) {
    auto address = ssh_address_of_remote_url(url);
    if (!address) return std::nullopt;
    return known_host_name(address->host, address->port);
}

std::map<std::string, std::vector<std::string>> hosts_used_by(
    const std::vector<RepositoryName>& repositories) {
    // Must come before the loop, since remote_urls works with libgit2 repositories.
    git::ensure_libgit2_initialised();
    std::map<std::string, std::vector<std::string>> used_by;
    for (const RepositoryName& repository : repositories) {
        for (const std::string& url : remote_urls(repository.path)) {
            auto host = known_host_of_remote_url(url);
            if (!host) continue;
            // The entry is created only after a host was found, so no list in the result is empty.
            auto& names = used_by[*host];
            // Two remotes of one repository may reach the same host. The check compares names, so
            // repositories that share a name also appear once.
            if (std::find(names.begin(), names.end(), repository.name) == names.end())
                names.push_back(repository.name);
        }
    }
    return used_by;
}

}  // namespace morvik::sshtrust
