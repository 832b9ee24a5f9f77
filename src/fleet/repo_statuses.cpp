// Recording, publishing and merging the repository statuses of the fleet's machines.
#include "fleet/repo_statuses.hpp"

#include "wire/fingerprints.hpp"
#include "wire/peer_message.hpp"

namespace morvik::fleet {
namespace {

json::Value text_or_null(const std::optional<std::string>& text) {
    return text ? json::Value::from_string(*text) : json::Value::null();
}

std::string url_of(const json::Value& status) {
    const auto* url = status.find("url");
    return url && url->kind == json::Kind::String ? url->text : std::string{};
}

// A copy with the members set (replacing any of the same key), keys in ascending order.
json::Value with_members(json::Value row, std::vector<json::Member> members) {
    for (auto& member : members) row.add(std::move(member.key), std::move(member.value));
    return json::without_positions(row);
}

std::vector<std::pair<std::string, std::string>> machines_to_reach(
    const FleetState& state, const std::optional<std::string>& machine) {
    std::vector<std::pair<std::string, std::string>> chosen;
    for (const auto& info : state.machines) {
        if (info.name == state.identity->machine) continue;
        if (machine && info.name != *machine) continue;
        chosen.emplace_back(info.name, info.box_key);
    }
    return chosen;
}

}  // namespace

json::Value make_fleet_repo_status(const std::string& url, const RepoLabels& labels,
                                   const git::RepoStatus& status, std::int64_t at) {
    return json::Value::object({
        {"ahead", json::Value::from_unsigned(status.ahead)},
        {"at", json::Value::from_signed(at)},
        {"behind", json::Value::from_unsigned(status.behind)},
        {"branch", text_or_null(status.current_branch)},
        {"changed", json::Value::from_unsigned(status.changed_files)},
        {"name", json::Value::from_string(labels.name)},
        {"place", json::Value::from_string(labels.place)},
        {"unpushed", json::Value::from_unsigned(status.unpushed_branches)},
        {"url", json::Value::from_string(url)},
    });
}

json::Value status_keys_except_at(const json::Value& status) {
    json::Value kept = json::Value::object();
    for (auto& member : json::without_positions(status).members)
        if (member.key != "at") kept.add(std::move(member.key), std::move(member.value));
    return kept;
}

void publish_repo_status(const Fleet& fleet, app::EventSink& events, const std::optional<RepoLabels>& labels,
                         const std::string& path, const git::RepoStatus& status) {
    if (!labels) return;
    auto url = origin_url(path);
    if (!url) return;
    json::Value record = make_fleet_repo_status(*url, *labels, status, unix_now());
    {
        auto guard = lock_fleet(fleet);
        auto kept = guard->local_statuses.find(*url);
        if (kept != guard->local_statuses.end() && kept->second.status.is_object() &&
            status_keys_except_at(kept->second.status) == status_keys_except_at(record))
            return;
        guard->local_statuses[*url] = LocalStatus{labels->id, std::move(record), path};
        if (!guard->identity) return;  // kept for a later join
    }
    send_statuses(*fleet.shared, std::nullopt, url);
    events.emit("fleet-statuses", json::Value::null());
}

void send_statuses(FleetShared& shared, const std::optional<std::string>& machine,
                   const std::optional<std::string>& url) {
    auto guard = lock_fleet(shared);
    if (!guard->identity || !guard->outgoing) return;
    auto secret = identity_box_secret(*guard->identity);
    if (!secret) return;  // nothing can be sealed; the status read still answers
    for (const auto& [name, box_key] : machines_to_reach(guard.state, machine)) {
        for (const auto& [entry_url, local] : guard->local_statuses) {
            if (url && entry_url != *url) continue;
            const wire::Peer event = wire::PeerEvent{"status", wire::FreeValue{local.status}};
            auto sealed = wire::seal_peer_message(*secret, box_key, event);
            if (!sealed) continue;
            const wire::Frame relay = wire::RelayFrame{wire::new_relay_id(), "", name, *sealed,
                                                       wire::make_repo_id(*secret, entry_url)};
            (void)guard->outgoing->send(relay);  // a closed queue loses it silently
        }
    }
}

json::Value fleet_grid(const Fleet& fleet) {
    auto guard = lock_fleet(fleet);
    const std::string here = guard->identity ? guard->identity->machine : std::string{};
    std::vector<json::Value> rows;
    for (const auto& [entry_url, local] : guard->local_statuses)
        rows.push_back(with_members(
            local.status, {{"machine", json::Value::from_string(here)},
                           {"key", json::Value::from_string(normalize_remote_url(url_of(local.status)))},
                           {"repo_id", json::Value::from_string(local.repo_id)},
                           {"path", json::Value::from_string(local.path)}}));
    for (const auto& [key, status] : guard->statuses)
        rows.push_back(
            with_members(status, {{"machine", json::Value::from_string(key.first)},
                                  {"key", json::Value::from_string(normalize_remote_url(url_of(status)))}}));
    return json::Value::object(
        {{"here", guard->identity ? json::Value::from_string(here) : json::Value::null()},
         {"reports", json::Value::array(std::move(rows))}});
}

}  // namespace morvik::fleet
