#include "commands/app/app_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "jobs/job_registry.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;

class AppCommands : public ::testing::Test {
protected:
    commands::Reply invoke(std::string name, const std::string& record) {
        auto [call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(call), runtime);
        return wait_for(future).reply;
    }
    static std::filesystem::path write_path(const std::filesystem::path& path) {
        write_file(path, "");
        return path;
    }
    std::string record_with_path(const std::filesystem::path& path) {
        auto record = json::Value::object();
        record.add("path", json::Value::from_string(path.string()));
        return json::write_json(record, json::Layout::Compact);
    }

    TempDir dir;
    TestApp app{dir.path()};
    commands::Runtime runtime{{.workers = 1, .blocking_threads = 1}};
};

TEST_F(AppCommands, AppInfoAnswersNameVersionIdentifierAndDataFolder) {
    auto reply = invoke("app_info", "{}");
    EXPECT_EQ(reply.status, ReplyStatus::Success);
    auto expected = json::Value::object();
    expected.add("name", json::Value::from_string("Morvik"));
    expected.add("version", json::Value::from_string("0.2.0"));
    expected.add("identifier", json::Value::from_string("dev.brisvandell.morvik"));
    expected.add("data_dir", json::Value::from_string(dir.path().string()));
    expected.add("debug_build", json::Value::from_bool(false));
    EXPECT_EQ(reply.json, json::write_json(expected, json::Layout::Compact));
}

TEST_F(AppCommands, AppInfoAnswersTheDataFolderError) {
    TestApp without_folder;
    auto [call, future] = make_call(without_folder, "app_info", "{}");
    commands::invoke_handler(std::move(call), runtime);
    EXPECT_EQ(wait_for(future).reply.json, error_json("no app data directory: no folder in this test"));
}

TEST_F(AppCommands, ReadTextFileAnswersTheWholeTextOrWhyNot) {
    write_file(dir / "notes.txt", "caf\xc3\xa9\nline two\n");
    write_file(dir / "empty.txt", "");
    write_file(dir / "latin1.txt", "caf\xe9");
    const struct {
        std::string file;
        ReplyStatus status;
        std::string json;
    } cases[] = {
        {"notes.txt", ReplyStatus::Success, "\"caf\xc3\xa9\\nline two\\n\""},
        {"empty.txt", ReplyStatus::Success, R"("")"},
        {"latin1.txt", ReplyStatus::Failure, error_json("stream did not contain valid UTF-8")},
        {"missing.txt", ReplyStatus::Failure, error_json("No such file or directory")},
        {"", ReplyStatus::Failure, error_json("Is a directory")},
        // Neither blocks the window's thread nor reads without end.
        {"fifo", ReplyStatus::Failure, error_json((dir / "fifo").string() + " is not a regular file")},
        {"/dev/zero", ReplyStatus::Failure, error_json("/dev/zero is not a regular file")},
        {"huge.txt", ReplyStatus::Failure,
         error_json((dir / "huge.txt").string() +
                    " is larger than 16777216 bytes: too large to read in one reply")},
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::resize_file(write_path(dir / "huge.txt"), commands::largest_text_file + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto reply =
            invoke("read_text_file",
                   record_with_path(c.file.starts_with("/") ? std::filesystem::path(c.file) : dir / c.file));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json, c.json);
    }
}

TEST_F(AppCommands, WriteTextFileReplacesTheFileAndAnswersNull) {
    write_file(dir / "out.txt", "old");
    std::filesystem::permissions(dir / "out.txt", std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    const auto mode_before = std::filesystem::status(dir / "out.txt").permissions();
    auto record = json::Value::object();
    record.add("path", json::Value::from_string((dir / "out.txt").string()));
    record.add("contents", json::Value::from_string("new \xe2\x9c\x93"));
    auto reply = invoke("write_text_file", json::write_json(record, json::Layout::Compact));
    EXPECT_EQ(reply.status, ReplyStatus::Success);
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(read_file(dir / "out.txt"), "new \xe2\x9c\x93");
    // The user's file keeps its mode: it is not one of the program's stored files.
    EXPECT_EQ(std::filesystem::status(dir / "out.txt").permissions(), mode_before);
}

TEST_F(AppCommands, WriteTextFileAnswersTheWritersError) {
    auto record = json::Value::object();
    record.add("path", json::Value::from_string((dir / "no-such-folder" / "out.txt").string()));
    record.add("contents", json::Value::from_string("x"));
    auto reply = invoke("write_text_file", json::write_json(record, json::Layout::Compact));
    EXPECT_EQ(reply.status, ReplyStatus::Failure);
    EXPECT_TRUE(reply.json.starts_with("\"could not ")) << reply.json;
}

TEST_F(AppCommands, WriteTextFileWritesThroughALinkToItsFileAndKeepsTheLink) {
    // A dotfile kept as a link into another folder, through a relative link and a chain of two.
    write_file(dir / "dotfiles" / "bashrc", "old");
    std::filesystem::create_symlink("dotfiles/bashrc", dir / ".bashrc");
    std::filesystem::create_symlink(".bashrc", dir / "again");
    std::filesystem::create_symlink("dotfiles/new.conf", dir / "dangling");
    const struct {
        std::string link, file;
    } cases[] = {
        {".bashrc", "dotfiles/bashrc"}, {"again", "dotfiles/bashrc"}, {"dangling", "dotfiles/new.conf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        auto record = json::Value::object();
        record.add("path", json::Value::from_string((dir / c.link).string()));
        record.add("contents", json::Value::from_string("edited through " + c.link));
        auto reply = invoke("write_text_file", json::write_json(record, json::Layout::Compact));
        EXPECT_EQ(reply.status, ReplyStatus::Success) << reply.json;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link));
        EXPECT_EQ(read_file(dir / c.file), "edited through " + c.link);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "dotfiles" / ".bashrc.tmp"));
}

TEST_F(AppCommands, WriteTextFileRefusesWhatIsNotARegularFileAndLeavesItThere) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", dir / "to-fifo");
    std::filesystem::create_symlink("/dev/null", dir / "to-device");
    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::string path, error;
    } cases[] = {
        {"fifo", (dir / "fifo").string() + " is not a regular file"},
        {"to-fifo", (dir / "to-fifo").string() + " is not a regular file"},
        {"to-device", (dir / "to-device").string() + " is not a regular file"},
        {"loop-a", "Too many levels of symbolic links"},
        {"folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto record = json::Value::object();
        record.add("path", json::Value::from_string((dir / c.path).string()));
        record.add("contents", json::Value::from_string("x"));
        auto reply = invoke("write_text_file", json::write_json(record, json::Layout::Compact));
        EXPECT_EQ(reply.status, ReplyStatus::Failure);
        EXPECT_EQ(reply.json, error_json(c.error));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-device"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(AppCommands, DevelopmentOnlyCommandsRefuseInThisProgram) {
    auto state = std::make_shared<app::AppState>();
    state->jobs = jobs::new_job_registry();
    app.registry().manage(state);
    const struct {
        std::string name, record;
    } cases[] = {
        {"memory_report", "{}"},
        {"reset_app_state", "{}"},
        {"init_fixture_repos", R"({"basePath":"/tmp/fixtures"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = invoke(c.name, c.record);
        EXPECT_EQ(reply.status, ReplyStatus::Failure);
        EXPECT_EQ(reply.json, error_json(c.name + " is only available in debug builds"));
    }
}

}  // namespace
}  // namespace morvik::test
