// Working copies of the store, and applying and saving their changes.
#include "sshtrust/known_hosts_store.hpp"

#include "sshtrust/known_hosts_file.hpp"

namespace morvik::sshtrust {

Result<KnownHosts> working_copy(SharedKnownHosts& shared) {
    auto store = shared.lock();
    if (!store) return fail(store.error());
    KnownHosts copy;
    copy.hosts = (*store)->hosts;
    copy.confirm_over_https = (*store)->confirm_over_https;
    return copy;
}

void apply_pending_host_keys(SharedKnownHosts& shared, const KnownHosts& copy,
                             const std::filesystem::path& file) {
    auto store = shared.lock();
    if (!store) return;
    for (const HostKeyEvent& event : copy.pending) record_host_key_event(**store, event);
    // The job's end has nobody to tell; the next save writes both files again.
    (void)save_known_hosts(**store, file);
}

Status change_known_hosts(SharedKnownHosts& shared, const std::filesystem::path& file,
                          const HostKeyEvent& event) {
    auto store = shared.lock();
    if (!store) return fail(store.error());
    record_host_key_event(**store, event);
    return save_known_hosts(**store, file);
}

}  // namespace morvik::sshtrust
