// Answers cached between calls against objects that go missing after they were cached, or that were
// missing when an answer was worked out and arrive later: every long-lived answer is the one a
// fresh process gives, and git agrees.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/json_writer.hpp"
#include "git/aged_files.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/cache/commit_time_cache.hpp"
#include "git/clone_fixture.hpp"
#include "git/history/commit_log.hpp"
#include "git/history/history_order_cache.hpp"
#include "git/history/start_point_cache.hpp"
#include "git/snapshot/repo_status.hpp"
#include "git/snapshot/snapshot.hpp"
#include "git/snapshot/snapshot_cache.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::Clone;

// The three reading answers a window asks for, as JSON.
struct Answers {
    std::string snapshot, page, status;
    friend bool operator==(const Answers&, const Answers&) = default;
    friend void PrintTo(const Answers& a, std::ostream* out) {
        *out << "\nsnapshot " << a.snapshot << "\npage " << a.page << "\nstatus " << a.status << "\n";
    }
};

template <class T>
std::string json_or_error(const Result<T>& answer) {
    return answer ? json::write_json(*answer, json::Layout::Compact) : "error: " + answer.error();
}

Answers answers_now(const std::string& path) {
    return {json_or_error(snapshot_repository(path, nullptr)), json_or_error(log_page(path, 0, 100, {})),
            json_or_error(repo_status(path))};
}

// As a fresh process answers: nothing cached from earlier calls.
Answers fresh_answers(const std::string& path) {
    forget_cached_snapshots();
    forget_cached_start_points();
    forget_cached_answers();
    forget_cached_histories();
    forget_cached_commit_times();
    return answers_now(path);
}

fs::path loose_object(const Clone& clone, const std::string& id) {
    return clone.work() / ".git/objects" / id.substr(0, 2) / id.substr(2);
}

// A commit on `parent` made as a loose object, with a committer time later than the fixture's.
std::string later_commit(const Clone& clone, const std::string& parent, const std::string& message) {
    std::string tree = clone.rev(parent + "^{tree}");
    test::write_file(clone.work() / ".git/new-commit",
                     "tree " + tree + "\nparent " + clone.rev(parent) +
                         "\nauthor A <a@example.com> 1800000000 +0000\n"
                         "committer A <a@example.com> 1800000000 +0000\n\n" +
                         message + "\n");
    std::string id = clone.git({"hash-object", "-t", "commit", "-w", ".git/new-commit"}).substr(0, 40);
    fs::remove(clone.work() / ".git/new-commit");
    return id;
}

std::vector<std::string> page_ids(const std::string& page) {
    std::vector<std::string> ids;
    for (auto at = page.find("\"id\":\""); at != std::string::npos; at = page.find("\"id\":\"", at + 1))
        ids.push_back(page.substr(at + 6, 40));
    return ids;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A branch and its remote-tracking branch whose tip is deleted (a prune after the branch was
// rewritten elsewhere) once every answer was cached: the branch's counts, the unpushed ones, the log
// and the newest activity are a fresh process's, and git's log of the other references has the
// page's commits.
TEST(CachedAnswersAndMissingObjects, ATipDeletedAfterItsAnswersWereCachedIsGoneFromThem) {
    Clone clone(3);
    std::string tip = later_commit(clone, later_commit(clone, "main", "first"), "gone");
    clone.git({"update-ref", "refs/heads/gone", tip});
    clone.git({"update-ref", "refs/remotes/origin/gone", tip});
    test::age_files(clone.work() / ".git");
    std::string path = clone.path();
    Answers cached = answers_now(path);
    ASSERT_NE(cached.page.find(tip), std::string::npos);
    ASSERT_NE(cached.snapshot.find("\"not_in_base\":2"), std::string::npos) << testing::PrintToString(cached);
    ASSERT_NE(cached.status.find("1800000000"), std::string::npos);
    EXPECT_EQ(answers_now(path), cached);

    fs::remove(loose_object(clone, tip));
    Answers after = answers_now(path);
    EXPECT_EQ(after, fresh_answers(path));
    EXPECT_EQ(page_ids(after.page),
              lines_of(clone.git({"rev-list", "--topo-order", "--exclude=gone", "--branches",
                                  "--exclude=origin/gone", "--remotes", "--tags"})));
    EXPECT_EQ(after.status.find("1800000000"), std::string::npos);
}

// A branch whose tip is not there yet (a fetch cut short) over a commit of its own: what was
// worked out then is not cached, so once the tip arrives as a loose object, which no stamped file
// shows, every answer counts it, as git does.
TEST(CachedAnswersAndMissingObjects, AnAnswerThatMetAMissingObjectIsNotCached) {
    Clone clone(3);
    std::string tip = later_commit(clone, later_commit(clone, "main", "parent"), "tip");
    clone.git({"update-ref", "refs/heads/topic", tip});
    fs::path tip_file = loose_object(clone, tip);
    fs::path tip_aside = clone.folder("tip-object");
    fs::rename(tip_file, tip_aside);
    test::age_files(clone.work() / ".git");
    std::string path = clone.path();
    Answers missing = answers_now(path);
    EXPECT_EQ(answers_now(path), missing);
    EXPECT_EQ(missing.page.find(tip), std::string::npos);

    fs::rename(tip_aside, tip_file);
    Answers after = answers_now(path);
    EXPECT_EQ(after, fresh_answers(path));
    std::string counted = clone.git({"rev-list", "--count", "topic", "^origin/main"});
    EXPECT_NE(after.snapshot.find("\"not_in_base\":" + counted.substr(0, counted.size() - 1)),
              std::string::npos)
        << testing::PrintToString(after);
    EXPECT_EQ(page_ids(after.page),
              lines_of(clone.git({"rev-list", "--topo-order", "--branches", "--remotes", "--tags"})));
    EXPECT_NE(after.status.find("1800000000"), std::string::npos);
}

}  // namespace
}  // namespace morvik::git
