// The built-in table of published-key addresses, and the address for a host.
#include "sshtrust/published_keys_url.hpp"

#include <algorithm>
#include <mutex>

namespace morvik::sshtrust {
namespace {

std::mutex table_mutex;

BuiltinPublishedKeys& table() {
    // ssh.github.com serves SSH on port 443 too, which the known hosts keep as a host of its own.
    static BuiltinPublishedKeys builtin{{"github.com", "ssh.github.com", "[ssh.github.com]:443"},
                                        "https://api.github.com/meta"};
    return builtin;
}

}  // namespace

BuiltinPublishedKeys builtin_published_keys() {
    std::lock_guard lock(table_mutex);
    return table();
}

void replace_builtin_published_keys(BuiltinPublishedKeys replacement) {
    std::lock_guard lock(table_mutex);
    table() = std::move(replacement);
}

std::optional<std::string> published_keys_url(const KnownHosts& store, const std::string& host) {
    auto entry = store.hosts.find(host);
    if (entry != store.hosts.end() && entry->second.published) return entry->second.published;
    BuiltinPublishedKeys builtin = builtin_published_keys();
    if (std::find(builtin.hosts.begin(), builtin.hosts.end(), host) != builtin.hosts.end())
        return builtin.address;
    return std::nullopt;
}

}  // namespace morvik::sshtrust
