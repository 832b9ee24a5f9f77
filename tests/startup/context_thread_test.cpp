// The context is built on a thread of its own with an 8 MiB stack.
#include "startup/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace morvik::startup {
namespace {

TEST(ContextThread, BuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    std::string name;
    // The lambda measures the thread it runs on and leaves the results in locals here, which are
    // read only after the call has returned.
    auto context = generate_context_on_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // Linux limits a thread name to 16 bytes with its terminator; create-context takes 15.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        return shell::generate_context();
    });
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->config.product_name, "Morvik");
    // 8 × 1024 × 1024 = 8,388,608; a larger stack is accepted.
    EXPECT_GE(stack, 8'388'608u);
    EXPECT_EQ(name, "create-context");
}

// The exception thrown by the builder comes back as an error value, with its what() text after the
// prefix.
TEST(ContextThread, AFaultWhileBuildingIsReportedAsAPanicOfTheContext) {
    auto context = generate_context_on_thread(
        []() -> shell::AppContext { throw std::runtime_error("out of literals"); });
    EXPECT_EQ(context.error(), "the generated application context panicked during creation: out of literals");
}

}  // namespace
}  // namespace morvik::startup
