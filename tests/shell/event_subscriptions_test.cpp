// Subscriptions of the page's handlers and the batches one emission becomes.
#include "shell/event_subscriptions.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace morvik::shell {
namespace {

TEST(EventSubscriptions, OneBatchPerViewWithItsHandlersInSubscriptionOrder) {
    EventSubscriptions subscriptions;
    const auto first = subscriptions.listen(1, "job-event", 11);
    subscriptions.listen(2, "job-event", 21);
    const auto second = subscriptions.listen(1, "job-event", 12);
    subscriptions.listen(1, "log-entry", 13);

    const auto deliveries = subscriptions.deliveries("job-event", R"({"job_id":"a"})");
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].view, 1u);
    EXPECT_EQ(deliveries[0].batch,
              fmt::format(R"([[11,"job-event",{},{{"job_id":"a"}}],[12,"job-event",{},{{"job_id":"a"}}]])",
                          first, second));
    EXPECT_EQ(deliveries[1].view, 2u);
    EXPECT_TRUE(subscriptions.deliveries("fleet-status", "null").empty());
}

TEST(EventSubscriptions, UnlistenAndANewPageEndSubscriptions) {
    EventSubscriptions subscriptions;
    const auto id = subscriptions.listen(1, "log-entry", 5);
    subscriptions.listen(2, "log-entry", 6);
    subscriptions.unlisten(1, "log-entry", id + 100);  // unknown: ignored
    subscriptions.unlisten(2, "log-entry", id);        // another view's id: ignored
    EXPECT_EQ(subscriptions.deliveries("log-entry", "1").size(), 2u);
    subscriptions.unlisten(1, "log-entry", id);
    ASSERT_EQ(subscriptions.deliveries("log-entry", "1").size(), 1u);
    subscriptions.forget(2);
    EXPECT_TRUE(subscriptions.deliveries("log-entry", "1").empty());
}

TEST(EventSubscriptions, EventNamesAreCheckedAndWrittenAsJsonText) {
    for (const auto* name : {"job-event", "fleet-statuses", "a/b:c_d", "X9"})
        EXPECT_TRUE(is_valid_event_name(name));
    for (const auto* name : {"", "job event", "job\"event", "é", "a;b"})
        EXPECT_FALSE(is_valid_event_name(name)) << name;
    EventSubscriptions subscriptions;
    subscriptions.listen(1, "a/b", 1);
    EXPECT_EQ(subscriptions.deliveries("a/b", "\"x\"")[0].batch, R"([[1,"a/b",1,"x"]])");
}

}  // namespace
}  // namespace morvik::shell
