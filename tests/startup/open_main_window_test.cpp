// The setup step's last step against a recording window shell.
#include "startup/open_main_window.hpp"

#include <gtest/gtest.h>

namespace morvik::startup {
namespace {

class NoDialogs : public app::Dialogs {
public:
    bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void tell(const std::string&, const std::string&) override {}
};

// Takes the place of a real window system: it reports the labels a test sets, notes what it is
// asked to create and returns a prepared answer.
class RecordingShell : public app::WindowShell {
public:
    std::vector<std::string> labels{"main"};
    // A default Status counts as success; a test assigns fail(...) to make the creation fail.
    Status answer;
    std::vector<std::string> created;
    app::WindowFilters filters;
    std::string config_file_name() const override { return "morvik.conf.json"; }
    std::vector<std::string> window_labels() const override { return labels; }
    Status create_window(const std::string& label, const std::string& title,
                         app::WindowFilters given) override {
        created.push_back(label + " titled " + title);
        // Kept even when answer is a failure, so that a test can call the filters after
        // open_main_window has returned.
        filters = std::move(given);
        return answer;
    }
};

class ShellApp : public app::AppHandle {
public:
    // Null means an application without a window system; otherwise it points at a shell that the
    // test owns.
    RecordingShell* shell = nullptr;
    NoDialogs no_dialogs;
    app::StateRegistry state;
    void emit(std::string_view, const json::Value&) override {}
    app::Dialogs& dialogs() override { return no_dialogs; }
    app::StateRegistry& registry() override { return state; }
    Result<std::filesystem::path> data_folder() override { return std::filesystem::path{"/unused"}; }
    app::WindowShell* window_shell() override { return shell; }
};

TEST(OpenMainWindow, CreatesTheMainWindowTitledMorvikWithTheFilters) {
    RecordingShell shell;
    // main comes second to show that it is found by its label and not its position, and that
    // splash gets no window here.
    shell.labels = {"splash", "main"};
    ShellApp app;
    app.shell = &shell;
    ASSERT_TRUE(open_main_window(app));
    EXPECT_EQ(shell.created, std::vector<std::string>{"main titled Morvik"});
    EXPECT_TRUE(shell.filters.may_navigate("morvik://localhost/index.html"));
    EXPECT_FALSE(shell.filters.may_navigate("https://example.com/"));
    // The same address may be navigated to but not opened in a new window.
    EXPECT_FALSE(shell.filters.may_open_window("morvik://localhost/index.html"));
}

TEST(OpenMainWindow, FailsWithoutAMainEntryOrWhenTheShellCannotCreateIt) {
    RecordingShell shell;
    ShellApp app;
    app.shell = &shell;
    shell.labels = {"other"};
    EXPECT_EQ(open_main_window(app).error(), "morvik.conf.json has no main window");
    // Without a main label the error comes before the shell is asked to create anything.
    EXPECT_TRUE(shell.created.empty());

    shell.labels = {"main"};
    shell.answer = fail("cannot build the window");
    EXPECT_EQ(open_main_window(app).error(), "cannot build the window");
}

TEST(OpenMainWindow, TheHeadlessHostMakesNoWindow) {
    // window_shell() answers null here, and that counts as success.
    ShellApp app;
    EXPECT_TRUE(open_main_window(app));
}

}  // namespace
}  // namespace morvik::startup
