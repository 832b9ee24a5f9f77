/*
 * Checks the registry that keeps two jobs off one repository and carries messages to running jobs.
 * A claim turns a path into keys for the folder behind it and hands out a ticket, and releasing
 * that ticket ends the claim. For messages the registry keeps the sending end of a channel under a
 * job's id, while the test holds the receiving end as the job would. Each test that needs a
 * registry makes its own, so no claim or entry carries over. The last test covers a side effect of
 * claiming: links left aside by a killed operation are put back.
 */
#include "jobs/job_registry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

using namespace morvik::jobs;
using morvik::test::TempDir;
namespace fs = std::filesystem;

TEST(ClaimRepository, KeysByTheFolderHoweverItIsSpelled) {
    TempDir dir;
    const fs::path folder = dir / "app";
    fs::create_directories(folder / "sub");
    fs::create_symlink(folder, dir / "link");
    auto registry = new_job_registry();
    ASSERT_TRUE(registry->claim_repository(folder.string()).has_value());
    // Five spellings of one folder: a trailing slash, a dot, down and up again, the symlink, and
    // the symlink with a trailing slash, which is what joining an empty path adds. Comparing the
    // texts would take each for a new folder.
    for (const fs::path& spelling : {fs::path{folder.string() + "/"}, folder / ".", folder / "sub" / "..",
                                     dir / "link", dir / "link" / ""}) {
        SCOPED_TRACE(spelling.string());
        auto again = registry->claim_repository(spelling.string());
        ASSERT_FALSE(again.has_value());
        // The error quotes the path as the caller spelled it, not the folder it was resolved to.
        EXPECT_EQ(again.error(), "a job is already running for " + spelling.string());
    }
    // Letter case names another folder here, and so does a folder inside it.
    EXPECT_TRUE(registry->claim_repository((dir / "APP").string()).has_value());
    EXPECT_TRUE(registry->claim_repository((folder / "sub").string()).has_value());
}

// A clone claims a destination not made yet by its path; made, the folder (and then its git
// folder) has keys of their own, and the path's claim still holds it.
TEST(ClaimRepository, AFolderClaimedBeforeItExistedStaysClaimedOnceMade) {
    TempDir dir;
    const fs::path destination = dir / "made" / "clone";
    // The link dangles until `made` is created below, so it can lead to the destination only after
    // the claim was taken.
    fs::create_symlink(dir / "made", dir / "link");
    auto registry = new_job_registry();
    auto held = registry->claim_repository(destination.string());
    ASSERT_TRUE(held.has_value());
    fs::create_directories(destination);
    EXPECT_FALSE(registry->claim_repository(destination.string()).has_value());
    // Now the folder has a git folder too, the second change in what the path resolves to since
    // the claim.
    morvik::test::run_git(destination, {"init", "-q"});
    for (const fs::path& spelling :
         {destination, dir / "link" / "clone", fs::path{destination.string() + "/"}}) {
        SCOPED_TRACE(spelling.string());
        auto again = registry->claim_repository(spelling.string());
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error(), "a job is already running for " + spelling.string());
    }
    registry->release_repository(*held);
    // One release is enough: no key the folder gained on the way may keep it busy.
    EXPECT_TRUE(registry->claim_repository(destination.string()).has_value());

    // A clone into an empty folder holds it by the folder's own key once its git folder is made.
    const fs::path empty = dir / "empty";
    // Unlike the destination above, this folder exists when it is claimed; only its git folder
    // comes later.
    fs::create_directories(empty);
    auto into_empty = registry->claim_repository(empty.string());
    ASSERT_TRUE(into_empty.has_value());
    morvik::test::run_git(empty, {"init", "-q"});
    EXPECT_FALSE(registry->claim_repository(empty.string()).has_value());
    registry->release_repository(*into_empty);
    EXPECT_TRUE(registry->claim_repository(empty.string()).has_value());
}

TEST(ReleaseRepository, EndsTheClaimOfAFolderThatMovedMeanwhile) {
    TempDir dir;
    fs::create_directories(dir / "app");
    auto registry = new_job_registry();
    const std::string path = (dir / "app").string() + "/";
    auto held = registry->claim_repository(path);
    ASSERT_TRUE(held.has_value());
    fs::rename(dir / "app", dir / "moved");
    // At this moment the path names nothing, so looking the folder up again could not find its
    // key. The ticket carries what was claimed, which is why release takes a ticket and not a
    // path.
    registry->release_repository(*held);
    fs::rename(dir / "moved", dir / "app");
    // Claimed without the trailing slash: the same folder is back in place and must be free.
    EXPECT_TRUE(registry->claim_repository((dir / "app").string()).has_value());
}

TEST(ClaimRepository, RefusesABusyFolderUntilItIsReleased) {
    auto registry = new_job_registry();
    auto held = registry->claim_repository("/src/app");
    ASSERT_TRUE(held.has_value());
    // A refused claim must neither take the folder over nor end the claim that stands in its way.
    auto again = registry->claim_repository("/src/app");
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "a job is already running for /src/app");
    // The first claim is still in force.
    EXPECT_FALSE(registry->claim_repository("/src/app").has_value());
    registry->release_repository(*held);
    auto next = registry->claim_repository("/src/app");
    EXPECT_TRUE(next.has_value());
    // A ticket releases its own claim once: used again, it leaves the next claim alone.
    registry->release_repository(*held);
    EXPECT_FALSE(registry->claim_repository("/src/app").has_value());
}

TEST(ReleaseRepository, OfAFolderNeverClaimedDoesNothing) {
    auto registry = new_job_registry();
    // A ticket made by hand, with a number that this registry has not given out. Releasing it must
    // not fail, nor leave anything that blocks the claim after it.
    registry->release_repository(ClaimTicket{"text:/never", 99});
    EXPECT_TRUE(registry->claim_repository("/never").has_value());
}

// One repository reached through a link, a bind mount or its git folder is one claim, however the
// link changes afterwards; each linked worktree is a claim of its own.
TEST(ClaimRepository, KeysARepositoryByWhatItsGitFolderIs) {
    TempDir dir;
    auto repo = morvik::test::TempRepo::with_commits(1);
    auto other = morvik::test::TempRepo::with_commits(1);
    const fs::path linked = repo.path() / "linked";
    // In a linked worktree `.git` is a file that points to a folder of its own under the main
    // repository's `.git/worktrees`, so it differs from the main one although it lies inside that
    // repository's folder.
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
    const fs::path link = dir / "link";
    fs::create_symlink(repo.path(), link);
    auto registry = new_job_registry();

    // The claim is taken through the link, and the loop then tries the repository directly and by
    // its git folder.
    auto first = registry->claim_repository(link.string());
    ASSERT_TRUE(first.has_value());
    for (const fs::path& spelling : {repo.path(), repo.path() / ".git"}) {
        SCOPED_TRACE(spelling.string());
        EXPECT_FALSE(registry->claim_repository(spelling.string()).has_value());
    }
    auto worktree = registry->claim_repository(linked.string());
    EXPECT_TRUE(worktree.has_value()) << "a linked worktree has a git folder of its own";

    // The link now names another repository: its claim is another, and ending the first claim
    // leaves it in force.
    fs::remove(link);
    fs::create_symlink(other.path(), link);
    // The same text as the first claim, which is still held, yet it succeeds because the link now
    // leads elsewhere.
    auto second = registry->claim_repository(link.string());
    ASSERT_TRUE(second.has_value());
    // If the release went by the path `link`, it would end the second claim and leave the first in
    // force. The checks after it look at both repositories directly.
    registry->release_repository(*first);
    auto again = registry->claim_repository(other.path_text());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "a job is already running for " + other.path_text());
    EXPECT_TRUE(registry->claim_repository(repo.path_text()).has_value());

    // A bind mount of a busy folder, where this system lets us mount.
    const fs::path mounted = dir / "mounted";
    fs::create_directories(mounted);
    // Mounting usually needs rights that a test run lacks. The error output is dropped and the
    // rest skipped; the checks above have already run by then.
    if (std::system(
            ("mount --bind " + other.path_text() + " " + mounted.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "mount is refused here";
    auto through_mount = registry->claim_repository(mounted.string());
    // Unmounted before the assertions, because a failing ASSERT returns from the test at once and
    // would leave the mount behind.
    std::system(("umount " + mounted.string()).c_str());
    ASSERT_FALSE(through_mount.has_value());
    EXPECT_EQ(through_mount.error(), "a job is already running for " + mounted.string());
}

TEST(ClaimRepositoryWaiting, TakesAFreeFolderAtOnce) {
    auto registry = new_job_registry();
    // With no time to wait the claim is still tried once.
    EXPECT_TRUE(registry->claim_repository_waiting("/src/app", std::chrono::milliseconds{0}).has_value());
    // The ticket above was dropped unused and the folder is still busy: a ticket going away does
    // not end its claim, a release must be called.
    EXPECT_FALSE(registry->claim_repository("/src/app").has_value());
}

TEST(ClaimRepositoryWaiting, TakesAFolderReleasedWhileItWaits) {
    auto registry = new_job_registry();
    auto held = registry->claim_repository("/src/app");
    ASSERT_TRUE(held.has_value());
    // Declared after the registry and the ticket, so the thread is joined before either is
    // destroyed.
    std::jthread holder{[&] {
        std::this_thread::sleep_for(std::chrono::milliseconds{300});
        registry->release_repository(*held);
    }};
    // The limit of 30 seconds is far above the 300 milliseconds of the holder, so a slow machine
    // does not fail the test. If the release happens to come first, the claim succeeds as well.
    EXPECT_TRUE(registry->claim_repository_waiting("/src/app", std::chrono::seconds{30}).has_value());
}

TEST(ClaimRepositoryWaiting, GivesUpOnAFolderThatStaysBusy) {
    auto registry = new_job_registry();
    ASSERT_TRUE(registry->claim_repository("/src/app").has_value());
    auto waited = registry->claim_repository_waiting("/src/app", std::chrono::milliseconds{500});
    ASSERT_FALSE(waited.has_value());
    // Giving up has a text of its own, without the path, unlike the immediate refusal of
    // `claim_repository`.
    EXPECT_EQ(waited.error(), "Morvik is still busy with this repository: try again in a moment");
}

TEST(AnswerJob, RefusesAnIdNeverRegisteredOrFinished) {
    auto registry = new_job_registry();
    const std::string id = "4f1c2f8e-0b5e-4d43-9a55-8f0c3c1d2e7a";
    auto answered = registry->answer_job(id, {std::nullopt, CancelAnswer{}});
    ASSERT_FALSE(answered.has_value());
    EXPECT_EQ(answered.error(), "no job waiting for an answer with id " + id);

    auto channel = make_answer_channel();
    registry->register_job(id, std::move(channel.sender));
    // The receiver in `channel` is still alive here, so the error below comes from the missing
    // entry and not from a closed channel.
    registry->unregister_job(id);
    EXPECT_EQ(registry->answer_job(id, {std::nullopt, CancelAnswer{}}).error(),
              "no job waiting for an answer with id " + id);
}

TEST(AnswerJob, TakesOneAnswerForTheOpenQuestionAndKeepsNoneForLater) {
    auto registry = new_job_registry();
    auto channel = make_answer_channel();
    registry->register_job("job", std::move(channel.sender));
    const std::string already = "that question was already answered";
    // Nothing is being asked: an answer has no question to go to.
    EXPECT_EQ(registry->answer_job("job", {std::nullopt, CancelAnswer{}}).error(), already);

    // The job opens its question before an answer can be taken; the same call without an open
    // question was refused just above.
    channel.receiver.open_question("q1");
    ASSERT_TRUE(registry->answer_job("job", {"q1", PassphraseAnswer{"first"}}).has_value());
    const struct {
        std::optional<std::string> question;
        const char* why;
    } refused[] = {{"q1", "the same question twice"}, {std::nullopt, "a second answer naming none"}};
    // Once q1 has its answer, naming it again and naming no question are refused alike.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(registry->answer_job("job", {c.question, TrustHostAnswer{true}}).error(), already);
    }
    auto first = channel.receiver.receive();
    ASSERT_TRUE(first.has_value());
    // The refused answers did not replace the one that was waiting.
    EXPECT_EQ(std::get<PassphraseAnswer>(*first).passphrase, "first");

    // The next question takes only its own answer, not one left over from the first.
    channel.receiver.open_question("q2");
    EXPECT_EQ(registry->answer_job("job", {"q1", TrustHostAnswer{true}}).error(), already);
    // Waiting zero milliseconds only looks: had the late answer for q1 been queued, it would come
    // out here as the answer to q2.
    EXPECT_FALSE(channel.receiver.receive(std::chrono::milliseconds{0}).has_value());
    // q2 was never answered; opening q3 simply takes its place.
    channel.receiver.open_question("q3");
    ASSERT_TRUE(registry->answer_job("job", {"q3", TrustHostAnswer{true}}).has_value());
    auto third = channel.receiver.receive();
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(std::get<TrustHostAnswer>(*third).trust);
}

TEST(AnswerJob, ReportsAJobThatNoLongerListensAndKeepsItsEntry) {
    auto registry = new_job_registry();
    {
        // Only the sender moves into the registry. The receiver stays in `channel` and is
        // destroyed at the closing brace, as when a job ends without unregistering.
        auto channel = make_answer_channel();
        registry->register_job("job", std::move(channel.sender));
    }  // the job's receiving end is gone
    EXPECT_EQ(registry->answer_job("job", {std::nullopt, CancelAnswer{}}).error(),
              "the job is no longer listening");
    // Asked twice on purpose: had the first failure removed the entry, this would say that no job
    // has the id.
    EXPECT_EQ(registry->answer_job("job", {std::nullopt, CancelAnswer{}}).error(),
              "the job is no longer listening");
}

TEST(RegisterJob, ReplacesAnEarlierSenderAndClosesItsChannel) {
    auto registry = new_job_registry();
    auto earlier = make_answer_channel();
    auto later = make_answer_channel();
    registry->register_job("job", std::move(earlier.sender));
    registry->register_job("job", std::move(later.sender));
    // This receive has no time limit. It returns because replacing the entry destroyed the earlier
    // sender; if that sender lived on, the test would hang.
    EXPECT_FALSE(earlier.receiver.receive().has_value());  // closed, not waiting forever
    later.receiver.open_question("q");
    // An answer that names no question goes to the one that is open.
    ASSERT_TRUE(registry->answer_job("job", {std::nullopt, CancelAnswer{}}).has_value());
    EXPECT_TRUE(later.receiver.receive().has_value());
}

TEST(AdoptAgentJob, SignalsWhileTheEntryExists) {
    auto registry = new_job_registry();
    const std::string id = "agent-job";
    // An id never entered and one removed again, at the end of this test, give the same text.
    EXPECT_EQ(registry->adopt_agent_job(id).error(), "no agent job waiting with id agent-job");

    auto channel = make_channel<AdoptionSignal>();
    registry->enter_agent_job(id, std::move(channel.sender));
    EXPECT_TRUE(registry->adopt_agent_job(id).has_value());
    // Nobody has received the first signal yet. This channel queues its values, unlike the answer
    // channel, which takes one answer for a question.
    EXPECT_TRUE(registry->adopt_agent_job(id).has_value());  // the second signal stays queued
    EXPECT_TRUE(channel.receiver.receive().has_value());
    EXPECT_TRUE(channel.receiver.receive().has_value());
    registry->remove_agent_job(id);
    EXPECT_EQ(registry->adopt_agent_job(id).error(), "no agent job waiting with id agent-job");
}

TEST(AdoptAgentJob, ReportsAnAgentJobThatStoppedWaiting) {
    auto registry = new_job_registry();
    {
        // The receiver dies with this block while the entry stays, so the error differs from that
        // of an unknown id.
        auto channel = make_channel<AdoptionSignal>();
        registry->enter_agent_job("agent-job", std::move(channel.sender));
    }
    EXPECT_EQ(registry->adopt_agent_job("agent-job").error(), "the job is no longer waiting");
}

TEST(Channel, ReceiveForGivesNoneWhenNothingArrives) {
    auto channel = make_channel<int>();
    // Running out of time gives an empty optional, not an error, and the channel goes on working.
    EXPECT_FALSE(channel.receiver.receive_for(std::chrono::milliseconds{20}).has_value());
    ASSERT_TRUE(channel.sender.send(7).has_value());
    EXPECT_EQ(channel.receiver.receive_for(std::chrono::milliseconds{20}), 7);
}

TEST(Channel, HandsTheValueBackWhenTheReceiverIsGone) {
    auto channel = make_channel<int>();
    { auto gone = std::move(channel.receiver); }
    // The receiver was moved into a local that died at once. A failed send returns the value as
    // its error, so the caller does not lose it.
    auto sent = channel.sender.send(5);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), 5);
}

// A process killed while links were set aside left them in the git folder with their record: the
// next claim of the repository, whatever command or job takes it, puts them back.
TEST(ClaimRepository, PutsBackLinksAKilledOperationLeftAside) {
    auto repo = morvik::test::TempRepo::with_commits(1);
    // Makes room for the link: the path has to be free for it to return there.
    fs::remove(repo.path() / "file1.txt");
    const fs::path aside = repo.path() / ".git" / ".morvik-links-x1y2z3";
    fs::create_directories(aside);
    // The entry is named by its number, 0, and matches the first path in the record below.
    fs::create_symlink("../elsewhere.txt", aside / "0");
    // The record ends each path with a NUL byte: 9 characters and the NUL make 10 bytes. It is
    // added as a char because a NUL inside a plain literal would end the string there.
    morvik::test::write_file(aside / "paths", std::string{"file1.txt", 9} + '\0');
    auto registry = new_job_registry();
    ASSERT_TRUE(registry->claim_repository(repo.path_text()).has_value());
    // Reads the text of the link and does not follow it, so its target need not exist.
    EXPECT_EQ(fs::read_symlink(repo.path() / "file1.txt"), "../elsewhere.txt");
    EXPECT_FALSE(fs::exists(aside));
}
