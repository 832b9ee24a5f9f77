// toggle_devtools and pick_repository_folder through the command table.
#include "commands/app/window_commands.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"

namespace morvik::commands {
namespace {

// Reports whatever state the test sets and records the calls made on it. An empty state stands for
// a window that cannot tell whether its tools are open.
class FakeWindow : public app::AppWindow {
public:
    std::optional<bool> state;
    std::vector<std::string> calls;
    std::optional<bool> devtools_open() override { return state; }
    void open_devtools() override { calls.push_back("open"); }
    void close_devtools() override { calls.push_back("close"); }
};

// A test app whose folder dialog returns a prepared answer at once, so no real dialog opens.
class PickingApp : public test::TestApp {
public:
    class Picker : public app::Dialogs {
    public:
        // An empty answer stands for a dialog closed without a choice.
        std::optional<std::string> answer;
        bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
        std::optional<std::string> pick_folder() override { return answer; }
        void tell(const std::string&, const std::string&) override {}
    } picker;
    // Replaces the dialogs of TestApp, which is how the command comes to ask this picker.
    app::Dialogs& dialogs() override { return picker; }
};

TEST(ToggleDevtools, ClosesOpenToolsAndOpensClosedOrUnknownOnes) {
    const struct {
        std::optional<bool> state;
        // Unknown counts as closed, so the tools are opened in two of the three cases.
        const char* call;
    } cases[] = {{true, "close"}, {false, "open"}, {std::nullopt, "open"}};
    Runtime runtime;
    for (const auto& c : cases) {
        // A new window for each case keeps the recorded calls apart; the comparison below expects
        // exactly one.
        test::TestApp app;
        FakeWindow window;
        window.state = c.state;
        auto [call, reply] = test::make_call(app, "toggle_devtools", "{}");
        call.window = &window;
        EXPECT_EQ(invoke_handler(std::move(call), runtime), Handled::Yes);
        // Waiting for the reply comes before the look at window.calls, so the handler has done its
        // work by then.
        EXPECT_EQ(test::wait_for(reply).reply.json, "null");
        EXPECT_EQ(window.calls, std::vector<std::string>{c.call});
    }
}

TEST(ToggleDevtools, NeedsTheCallingWindow) {
    Runtime runtime;
    test::TestApp app;
    // No window is set on this call, unlike in the test above, and the command has to answer with
    // an error instead of reaching through an empty pointer.
    auto [call, reply] = test::make_call(app, "toggle_devtools", "{}");
    invoke_handler(std::move(call), runtime);
    const auto answer = test::wait_for(reply);
    EXPECT_EQ(answer.reply.status, ReplyStatus::Failure);
    EXPECT_EQ(answer.reply.json, test::error_json("the calling web view does not belong to a window"));
}

// The replies are JSON, so a path arrives in quotes and a cancelled dialog as a bare null. The
// second case also shows that a file URL is converted on the way: "My%20Repo" becomes "My Repo".
TEST(PickRepositoryFolder, AnswersThePickedFolderOrNullOffTheMainThread) {
    const struct {
        std::optional<std::string> picked;
        const char* reply;
    } cases[] = {
        {"/home/me/src/morvik", R"("/home/me/src/morvik")"},
        {"file:///home/me/My%20Repo", R"("/home/me/My Repo")"},
        {std::nullopt, "null"},
    };
    Runtime runtime;
    for (const auto& c : cases) {
        PickingApp app;
        app.picker.answer = c.picked;
        auto [call, reply] = test::make_call(app, "pick_repository_folder", "{}");
        invoke_handler(std::move(call), runtime);
        const auto answer = test::wait_for(reply);
        EXPECT_EQ(answer.reply.json, c.reply);
        // The reply must come from another thread than the one that made the call, so an open
        // dialog does not hold up the caller.
        EXPECT_NE(answer.thread, std::this_thread::get_id());
    }
}

// Plain paths pass unchanged, relative ones too. For file URLs the scheme may be in capitals,
// escapes are decoded, the host localhost is dropped and another host is kept as in
// "//server/share/repo". A URL without a path, or with another scheme, gives nullopt.
TEST(PickedFolderPath, TurnsFileUrlsIntoPaths) {
    const struct {
        const char* picked;
        std::optional<std::string> path;
    } cases[] = {
        {"/srv/repo", "/srv/repo"},
        {"relative/repo", "relative/repo"},
        {"file:///srv/a%20b", "/srv/a b"},
        {"FILE://localhost/srv/repo", "/srv/repo"},
        {"file://server/share/repo", "//server/share/repo"},
        {"file:/srv/repo", "/srv/repo"},
        {"file://server", std::nullopt},
        {"file:", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"https://example.com/repo", std::nullopt},
    };
    // The input is printed with a failure, as the loop would not otherwise show which case it was.
    for (const auto& c : cases) EXPECT_EQ(picked_folder_path(c.picked), c.path) << c.picked;
}

}  // namespace
}  // namespace morvik::commands
