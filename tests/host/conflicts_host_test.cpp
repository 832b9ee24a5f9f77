// Resolving conflicts through the headless host, as the merge view does: read the file, save a
// result, resolve it, and take a side of a link conflict; git's index is the oracle each step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "conflicts/conflict_fixture.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(ConflictsThroughTheHost, AMergedFileIsReadSavedAndResolved) {
    TempDir dir;
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // The file has CRLF line ends while the contents sent below use plain LF, which shows where
    // the host converts between them.
    auto repo = text_conflict("\r\n");
    // The key varies so that one helper serves each command that takes a single extra field.
    auto record = [&](const char* key, const std::string& value) {
        return Json{{"path", repo.path_text()}, {"file", "a.txt"}, {key, value}}.dump();
    };

    auto read = host.invoke("conflict_file", Json{{"path", repo.path_text()}, {"file", "a.txt"}}.dump());
    ASSERT_EQ(read.status, "200") << read.body;
    auto conflict = Json::parse(read.body);
    EXPECT_EQ(conflict["kind"], "text");
    EXPECT_EQ(conflict["eol"], "\r\n");
    // The lines of each side come without their line ends; the file's line end is given once, in
    // "eol".
    EXPECT_EQ(conflict["regions"][1].dump(),
              R"({"kind":"conflict","base":["two"],"ours":["ours"],"theirs":["theirs"]})");

    // Saving runs no git command and leaves the index alone, hence the empty command list.
    auto saved = host.invoke("save_conflict_result", record("content", "one\nsettled\nthree\n"));
    EXPECT_EQ(saved.body, R"({"message":"Saved a.txt.","commands":[]})");
    // git lists an unmerged path once per stage: base, ours and theirs make three lines.
    auto unmerged = repo.git({"ls-files", "-u", "--", "a.txt"});
    EXPECT_EQ(std::count(unmerged.begin(), unmerged.end(), '\n'), 3) << unmerged;  // still conflicted
    auto again = Json::parse(
        host.invoke("conflict_file", Json{{"path", repo.path_text()}, {"file", "a.txt"}}.dump()).body);
    // The saved text reads back with LF, as it was sent.
    EXPECT_EQ(again["saved"], "one\nsettled\nthree\n");

    auto resolved = host.invoke("resolve_conflict", record("content", "one\nsettled\nthree\n"));
    EXPECT_EQ(resolved.body, R"({"message":"Resolved a.txt.","commands":["git add -- a.txt"]})");
    // The resolved file gets the CRLF line ends that the conflict was read with.
    EXPECT_EQ(read_file(repo.path() / "a.txt"), "one\r\nsettled\r\nthree\r\n");
    auto staged = repo.git({"ls-files", "-s", "--", "a.txt"});
    // A single entry at stage 0 is how the index records a path without a conflict.
    EXPECT_TRUE(staged.starts_with("100644 ") && staged.ends_with(" 0\ta.txt\n")) << staged;
    // With the conflict gone, the same request that succeeded at the start is refused.
    auto gone = host.invoke("conflict_file", Json{{"path", repo.path_text()}, {"file", "a.txt"}}.dump());
    EXPECT_EQ(gone.body, R"("a.txt has no conflict to resolve")");
}

TEST(ConflictsThroughTheHost, ALinkConflictNeverTouchesWhatTheLinkPointsAt) {
    TempDir dir;
    fs::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Our side of the link points at this real file outside the repository, so anything written
    // through the link would show up here.
    auto sentinel = dir / "sentinel";
    write_file(sentinel, "keep me\n");
    // A mode other than the common 0644, so that a change of permissions would be noticed too.
    fs::permissions(sentinel, fs::perms(0640));
    auto repo = merge_with_conflicts(link("l", "base"), link("l", sentinel.string()), link("l", "theirs"));
    auto record = [&](const char* key, const std::string& value) {
        return Json{{"path", repo.path_text()}, {"file", "l"}, {key, value}}.dump();
    };

    auto read = host.invoke("conflict_file", Json{{"path", repo.path_text()}, {"file", "l"}}.dump());
    // A link conflict is not offered as text regions to merge; a side is taken whole.
    EXPECT_EQ(Json::parse(read.body)["kind"], "binary");
    // The save is accepted, yet its text must not reach the sentinel, which is read again at the
    // end.
    EXPECT_EQ(host.invoke("save_conflict_result", record("content", "overwritten\n")).status, "200");
    auto taken = host.invoke("take_conflict_side", record("side", "ours"));
    EXPECT_EQ(
        taken.body,
        R"({"message":"Resolved l: took ours.","commands":["git checkout --ours -- l && git add -- l"]})");

    // read_symlink gives the link's own target without following it, so this shows that "l" is
    // still a link.
    EXPECT_EQ(fs::read_symlink(repo.path() / "l"), sentinel);
    // 120000 is git's mode for a symbolic link.
    EXPECT_TRUE(repo.git({"ls-files", "-s", "--", "l"}).starts_with("120000 "));
    EXPECT_EQ(repo.git({"ls-files", "-u"}), "");
    EXPECT_EQ(read_file(sentinel), "keep me\n");
    EXPECT_EQ(fs::status(sentinel).permissions(), fs::perms(0640));
}

}  // namespace
}  // namespace morvik::test
