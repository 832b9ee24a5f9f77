// Subscriptions live in the shell, not the page, so that one emission is one call into each
// page however many handlers it has.
#include "shell/event_subscriptions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/json_writer.hpp"

namespace morvik::shell {

std::uint64_t EventSubscriptions::listen(ViewId view, std::string event, std::uint64_t handler) {
    // The counter is shared by all views and events and only goes up, so an id is not given out
    // twice by this object; the first one is 1.
    const auto id = next_id_++;
    subscriptions_.push_back({view, std::move(event), id, handler});
    return id;
}

void EventSubscriptions::unlisten(ViewId view, std::string_view event, std::uint64_t event_id) {
    // View, event name and id must match together, so a page cannot end another view's
    // subscription by guessing its id.
    std::erase_if(subscriptions_, [&](const Subscription& s) {
        return s.view == view && s.event == event && s.id == event_id;
    });
}

void EventSubscriptions::forget(ViewId view) {
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.view == view; });
}

std::vector<EventSubscriptions::Delivery> EventSubscriptions::deliveries(
    std::string_view event, std::string_view payload_json) const {
    // The name is quoted and escaped once, before the loop, because it is the same in each entry.
    const std::string name =
        json::write_json(json::Value::from_string(std::string(event)), json::Layout::Compact);
    std::vector<Delivery> out;
    for (const auto& s : subscriptions_) {
        if (s.event != event) continue;
        // A view's batch is opened at its first matching subscription, so batches stand in the
        // order in which the views first subscribed to the event.
        auto batch = std::ranges::find(out, s.view, &Delivery::view);
        if (batch == out.end())
            batch = out.insert(out.end(), Delivery{s.view, "["});
        else
            batch->batch += ',';
        // The payload goes in unescaped and so must already be valid JSON. Handlers 7 and 9 with
        // ids 1 and 2, event "a" and payload 5 give [[7,"a",1,5],[9,"a",2,5]].
        batch->batch += fmt::format("[{},{},{},{}]", s.handler, name, s.id, payload_json);
    }
    for (auto& d : out) d.batch += ']';
    return out;
}

bool is_valid_event_name(std::string_view event) {
    // The parameter is unsigned because std::isalnum is undefined for negative values, which a
    // plain char may hold for non-ASCII bytes.
    return !event.empty() && std::ranges::all_of(event, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace morvik::shell
