// LFS endpoint discovery.
#include "lfs/lfs_endpoint.hpp"

#include <fmt/format.h>

#include <charconv>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/references/remote_config.hpp"

namespace morvik::lfs {
namespace {

namespace fs = std::filesystem;

// Works out where a remote's LFS objects are kept: as an HTTP base URL, with a sign-in target for
// SSH addresses, or as a local folder. lfs_endpoint asks the configuration first and falls back on
// the remote's own address. endpoint_from_remote_url chooses the form by prefix and shape, and the
// form functions rely on that choice, for instance when they look for "://" or ":" without
// checking that it is there. Both SSH notations meet in ssh_form.
bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    for (auto prefix : prefixes)
        if (text.starts_with(prefix)) return true;
    return false;
}

std::string_view trim_char(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

// Slashes go first, or "app.git/" would end as "app.git/.git". Both "team/app/" and "team/app.git"
// give "team/app.git".
std::string with_git_suffix(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string result{path};
    if (!result.ends_with(".git")) result += ".git";
    return result;
}

// The API is addressed over https even for an SSH remote, so the port goes into the sign-in target
// and not into the URL. A path "/team/app/" becomes "team/app" in the target and "team/app.git" in
// the URL.
LfsEndpoint ssh_form(std::string user, std::string_view host, std::uint16_t port, std::string_view path) {
    std::string bare_path{trim_char(path, '/')};
    while (host.starts_with('[')) host.remove_prefix(1);
    while (host.ends_with(']')) host.remove_suffix(1);
    std::string url = fmt::format("https://{}/{}/info/lfs", host, with_git_suffix(bare_path));
    return RemoteEndpoint{std::move(url), SshTarget{std::move(user), std::string{host}, bare_path, port}};
}

LfsEndpoint http_form(std::string_view text) {
    std::string_view scheme = text.starts_with("https") ? "https" : "http";
    std::string_view rest = text.substr(text.find("://") + 3);
    auto at = rest.find('@');
    // An "@" counts as the end of user information only before the first "/": "user@host/app"
    // loses "user@", while "host/app@2" stays whole. This keeps a user name or password out of the
    // endpoint URL.
    if (at != std::string_view::npos && rest.substr(0, at).find('/') == std::string_view::npos)
        rest.remove_prefix(at + 1);
    return RemoteEndpoint{fmt::format("{}://{}/info/lfs", scheme, with_git_suffix(rest)), std::nullopt};
}

std::optional<std::uint16_t> port_number(std::string_view text) {
    // std::from_chars accepts no plus sign, so one is taken off beforehand.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number that fits 16 bits: "22x" stops before the end, and 70000 is
    // out of range.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return port;
}

// The user before the last "@" ("git" without one), taken off the front of the text.
std::string take_user(std::string_view& text) {
    auto at = text.rfind('@');
    if (at == std::string_view::npos) return "git";
    std::string user{text.substr(0, at)};
    text.remove_prefix(at + 1);
    return user;
}

std::optional<LfsEndpoint> ssh_url_form(std::string_view text) {
    std::string_view rest = text.substr(text.find("://") + 3);
    auto slash = rest.find('/');
    // Without a slash after the host there is no repository path to ask for.
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    std::string user = take_user(authority);
    std::string_view host = authority;
    std::uint16_t port = 22;
    auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        // What follows the last colon is a port only if it parses as one. In "[::1]" that is "1]",
        // so the host keeps the whole text and the port stays 22.
        if (auto number = port_number(authority.substr(colon + 1))) {
            port = *number;
            host = authority.substr(0, colon);
        }
    }
    return ssh_form(std::move(user), host, port, rest.substr(slash + 1));
}

bool is_scp_like(std::string_view text) {
    auto colon = text.find(':');
    // A colon at index 1 follows a single letter, as in "C:/app", and is taken for a drive rather
    // than a host.
    if (colon == std::string_view::npos || colon < 2) return false;
    // A slash before the colon means a path that happens to contain a colon, such as "./a:b".
    if (text.substr(0, colon).find_first_of("/\\") != std::string_view::npos) return false;
    return !text.substr(colon + 1).starts_with("//");
}

// This notation has no place for a port: in "host:2222/app" the path is "2222/app" and the port
// remains 22.
LfsEndpoint scp_form(std::string_view text) {
    auto colon = text.find(':');
    std::string_view before = text.substr(0, colon);
    std::string user = take_user(before);
    return ssh_form(std::move(user), before, 22, text.substr(colon + 1));
}

// Only an existing folder is a local store: anything else would have objects written under
// whatever folder the program runs in.
std::optional<LfsEndpoint> local_endpoint(std::string_view text) {
    fs::path folder{std::string{text}};
    std::error_code error;
    // The error_code overload makes an unreadable folder count as missing instead of throwing.
    if (!folder.is_absolute() || !fs::is_directory(folder, error)) return std::nullopt;
    if (fs::is_directory(folder / ".git", error)) return LocalEndpoint{folder / ".git"};
    return LocalEndpoint{folder};
}

// The value must not be null. It is tested trimmed but returned as written; configured_endpoint
// trims it later.
std::optional<std::string> usable(const char* value) {
    std::string_view text{value};
    if (trim(text).empty()) return std::nullopt;
    return std::string{text};
}

std::optional<std::string> read_key(git_config* config, const char* key) {
    // The buffer gets its own copy of the value, which a live configuration, unlike a snapshot,
    // requires.
    git::Buf value;
    if (git_config_get_string_buf(&value.raw, config, key) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return std::string{value.raw.ptr, value.raw.size};
}

std::optional<std::string> lfsconfig_value(git_repository* repo, const char* key) {
    const char* work = git_repository_workdir(repo);
    if (!work) return std::nullopt;
    git_config* raw = nullptr;
    if (git_config_open_ondisk(&raw, (fs::path(work) / ".lfsconfig").c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Config file{raw};
    auto value = read_key(file.get(), key);
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return usable(value->c_str());
}

Result<LfsEndpoint> configured_endpoint(const std::string& value) {
    // Kept in a variable because the view below points into it.
    const std::string trimmed_text = trim(value);
    std::string_view trimmed = trimmed_text;
    if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) {
        while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
        // An HTTP address from the configuration is already the API base: unlike a remote's URL,
        // it gets neither ".git" nor "/info/lfs".
        return RemoteEndpoint{std::string{trimmed}, std::nullopt};
    }
    auto endpoint = endpoint_from_remote_url(trimmed);
    if (!endpoint) return fail(fmt::format("can't use the LFS address {}", value));
    return *endpoint;
}

std::optional<std::string> remote_address(const git::ConfiguredRemote& remote) {
    // The push URL comes first; an empty or non-UTF-8 one gives way to the fetch URL.
    for (const std::string* url : {&remote.push_url, &remote.fetch_url})
        if (!url->empty() && is_valid_utf8(*url)) return *url;
    return std::nullopt;
}

}  // namespace

std::optional<LfsEndpoint> endpoint_from_remote_url(std::string_view text) {
    if (starts_with_any(text, {"https://", "http://"})) return http_form(text);
    if (starts_with_any(text, {"ssh://", "git+ssh://", "ssh+git://"})) return ssh_url_form(text);
    if (text.starts_with("file://")) {
        std::string_view path = text.substr(7);
        if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.remove_prefix(1);
        return local_endpoint(path);
    }
    if (is_scp_like(text)) return scp_form(text);
    return local_endpoint(text);
}

std::optional<std::string> lfs_config_value(git_repository* repo, const char* key) {
    git_config* raw = nullptr;
    if (git_repository_config(&raw, repo) == 0) {
        git::Config config{raw};
        auto value = read_key(config.get(), key);
        // A value that isn't UTF-8 counts as missing here, so .lfsconfig is still asked.
        if (value && is_valid_utf8(*value)) return usable(value->c_str());
    }
    git_error_clear();
    return lfsconfig_value(repo, key);
}

Result<LfsEndpoint> lfs_endpoint(git_repository* repo, const std::string& remote) {
    // Each key is looked up in both places before the next one, so a remote's own key in
    // .lfsconfig wins over "lfs.url" in the repository's configuration.
    auto configured = lfs_config_value(repo, fmt::format("remote.{}.lfsurl", remote).c_str());
    if (!configured) configured = lfs_config_value(repo, "lfs.url");
    // Once a value is configured, it decides: if it can't be used, the result is an error and the
    // remote's URL isn't tried.
    if (configured) return configured_endpoint(*configured);
    // Read from the configuration: libgit2 1.5.1's remote lookup leaks on every call.
    auto found = git::configured_remote(repo, remote);
    // A failed lookup and a remote that isn't there give the same error.
    if (!found || !*found) return fail(fmt::format("no remote named {}", remote));
    auto url = remote_address(**found);
    if (!url) return fail(fmt::format("{} has no URL", remote));
    auto endpoint = endpoint_from_remote_url(*url);
    if (!endpoint)
        return fail(
            fmt::format("can't tell where {}'s Git LFS files are kept from its URL {}", remote, *url));
    return *endpoint;
}

}  // namespace morvik::lfs
