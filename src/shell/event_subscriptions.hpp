// The page's subscriptions to back-end events ("plugin:event|listen"), per web view, and the
// delivery batch of one emitted event. Used on the main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::shell {

// A web view as the subscriptions know it; its pages' subscriptions end when it loads a new page.
using ViewId = std::uintptr_t;

class EventSubscriptions {
public:
    // A new subscription of the callback `handler` to the event; answers its event id.
    std::uint64_t listen(ViewId view, std::string event, std::uint64_t handler);
    // Ends the subscription; an unknown one is ignored.
    void unlisten(ViewId view, std::string_view event, std::uint64_t event_id);
    // Ends every subscription of the view (its page went away).
    void forget(ViewId view);

    struct Delivery {
        ViewId view;
        std::string batch;  // JSON text: [[handler, event, event id, payload], ...]
    };
    // One batch per view that has subscribers of the event, with the payload's JSON text as
    // it stands, in the order of subscription.
    std::vector<Delivery> deliveries(std::string_view event, std::string_view payload_json) const;

private:
    struct Subscription {
        ViewId view;
        std::string event;
        std::uint64_t id;
        std::uint64_t handler;
    };
    std::vector<Subscription> subscriptions_;
    std::uint64_t next_id_ = 1;
};

// Event names may hold letters, digits, "-", "/", ":" and "_", and must not be empty.
bool is_valid_event_name(std::string_view event);

}  // namespace morvik::shell
