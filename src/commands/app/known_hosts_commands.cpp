// The SSH host commands over the known-hosts store and the library's repositories.
#include "commands/app/known_hosts_commands.hpp"

#include <fmt/format.h>

#include "commands/dispatch/runtime.hpp"
#include "core/panic_hook.hpp"
#include "core/unicode_text.hpp"
#include "core/url_password.hpp"
#include "sshtrust/fetch_published_keys.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/known_hosts_store.hpp"
#include "sshtrust/remote_ssh_host.hpp"

namespace morvik::commands {
namespace {

// The library's repositories, copied so that none is opened with a lock held.
std::vector<sshtrust::RepositoryName> library_repositories(app::AppState& state) {
    // The guard ends with this function, so known_hosts takes the store's lock only after the
    // library's is released and never holds both.
    auto library = state.library.lock();
    if (!library) return {};  // a poisoned library only leaves used_by empty
    std::vector<sshtrust::RepositoryName> repositories;
    for (const auto& repo : (*library)->repos) repositories.push_back({repo.path, repo.name});
    return repositories;
}

// The fingerprint a key of the host is stored with, found by the text the view shows for it.
std::optional<std::string> stored_fingerprint(const sshtrust::KnownHosts& store, const std::string& host,
                                              const std::string& shown) {
    // An unknown host and a host without the key give the same empty answer; remove_known_host
    // turns both into one refusal.
    auto entry = store.hosts.find(host);
    if (entry == store.hosts.end()) return std::nullopt;
    // The caller has only the text form, so each stored fingerprint is converted the same way and
    // compared exactly. The stored form is returned because ForgetKey is built from that one.
    for (const sshtrust::Key& key : entry->second.keys)
        if (sshtrust::fingerprint_text(key.fingerprint) == shown) return key.fingerprint;
    return std::nullopt;
}

// Applies one event to the store and answers with a freshly built view. known_hosts locks the
// store itself, so a caller must have released its own lock on it before coming here. A failed
// change returns its error without building a view.
Result<sshtrust::KnownHostsView> changed_view(app::AppState& state, const sshtrust::HostKeyEvent& event) {
    if (auto changed = sshtrust::change_known_hosts(state.known_hosts_store, state.known_hosts_path, event);
        !changed)
        return fail(changed.error());
    return known_hosts(state);
}

}  // namespace

Result<sshtrust::KnownHostsView> known_hosts(app::AppState& state) {
    // Worked out before the store is locked, so the store isn't held while the repositories are
    // examined.
    auto used_by = sshtrust::hosts_used_by(library_repositories(state));
    auto store = state.known_hosts_store.lock();
    if (!store) return fail(store.error());
    return sshtrust::KnownHostsView{(*store)->confirm_over_https,
                                    sshtrust::known_host_rows(**store, used_by)};
}

Result<sshtrust::KnownHostsView> remove_known_host(app::AppState& state, const std::string& host,
                                                   const std::optional<std::string>& fingerprint) {
    if (!fingerprint) return changed_view(state, sshtrust::ForgetHost{host});
    std::optional<std::string> stored;
    {
        // The block exists to end this lock before changed_view below, which takes the store's
        // lock again when it rebuilds the view.
        auto store = state.known_hosts_store.lock();
        if (!store) return fail(store.error());
        stored = stored_fingerprint(**store, host, *fingerprint);
    }
    if (!stored) return fail(fmt::format("{} has no key {}", host, *fingerprint));
    return changed_view(state, sshtrust::ForgetKey{host, *stored});
}

Result<sshtrust::KnownHostsView> set_confirm_host_keys_over_https(app::AppState& state, bool on) {
    return changed_view(state, sshtrust::SetConfirmOverHttps{on});
}

Result<sshtrust::KnownHostsView> set_host_published_keys(app::AppState& state, const std::string& host,
                                                         const std::optional<std::string>& url) {
    // Stays empty for a missing url and for one of blanks only, such as "  "; the SetPublished
    // event below then clears the address instead of setting one.
    std::optional<std::string> address;
    if (url) {
        std::string trimmed = trim(*url);
        if (!trimmed.empty()) address = std::move(trimmed);
    }
    if (address && (!address->starts_with("https://") || address->size() <= 8))
        return fail("The address must start with https://");
    if (address && has_url_password(*address))
        return fail("The address can't hold a password: Morvik never stores credentials");
    return changed_view(state, sshtrust::SetPublished{address, host});
}

boost::asio::awaitable<Result<sshtrust::PublishedKeysCheck>> check_host_published_keys(app::AppState& state,
                                                                                       std::string host) {
    // Takes what the check needs from the store up front, so that no store lock is needed during
    // the fetch.
    auto query = sshtrust::published_keys_query(state.known_hosts_store, host);
    if (!query) co_return fail(query.error());
    // A host without a published-keys address answers an empty check and causes no network
    // request.
    if (!query->address) co_return sshtrust::PublishedKeysCheck{};
    // Named, not a temporary in the co_await expression: g++ 12 destroys such a temporary twice.
    auto fetch = [address = *query->address, host] { return sshtrust::fetch_published_keys(address, host); };
    try {
        auto fetched = co_await run_blocking(std::move(fetch));
        // The comparison gets the query made before the fetch and not the store. The fetch result
        // is passed on whole, failure included, which is how a failed fetch becomes part of the
        // check and not an error of this command.
        co_return sshtrust::compare_published_keys(*query, fetched);
    } catch (...) {
        // The blocking task itself failed: its text is the answer, not a list's error.
        co_return fail(log_panic(std::current_exception()));
    }
}

}  // namespace morvik::commands
