// The store of served calls: what it refuses, what it never forgets, and its files.
#include "fleet/served_calls.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_dir.hpp"

using namespace morvik;
using namespace morvik::fleet;
using test::TempDir;

namespace {

constexpr std::int64_t now = 1'800'000'000;

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in{file};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t line_count(const std::filesystem::path& file) {
    const auto text = read_text(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void write_served(const std::filesystem::path& file, std::size_t count, std::int64_t expires) {
    nlohmann::json calls = nlohmann::json::object();
    for (std::size_t i = 0; i < count; ++i) calls["alpha n" + std::to_string(i)] = expires;
    std::ofstream{file} << nlohmann::json{{"served", calls}}.dump();
}

}  // namespace

// What was served is read back by the next program on the data folder, and forgotten once the
// call's session has ended, when the session check refuses a replay anyway.
TEST(ServedCalls, AreKeptInTheDataFolderWhileTheirSessionLasts) {
    TempDir dir;
    const auto file = dir / "served_calls.json";
    EXPECT_TRUE(ServedCalls{file}.record("alpha n1", now + 60, now));
    EXPECT_TRUE(ServedCalls{file}.record("alpha n2", now + 3600, now));
    ServedCalls later{file};
    EXPECT_EQ(later.record("alpha n1", now + 60, now + 59).error(), "this call was served already");
    EXPECT_FALSE(later.record("alpha n2", now + 3600, now + 59));
    EXPECT_TRUE(later.record("beta n1", now + 3600, now + 59));  // another caller's nonce
    ServedCalls after_the_session{file};
    EXPECT_TRUE(after_the_session.record("alpha n1", now + 3660, now + 60));
    EXPECT_FALSE(after_the_session.record("alpha n2", now + 3600, now + 60));
}

// A full store forgets no call of an open session, however far ahead its session ends: the new
// call is refused instead, and is served once a session has ended and made room.
TEST(ServedCalls, AFullStoreRefusesTheNewCallAndForgetsNone) {
    TempDir dir;
    const auto file = dir / "served_calls.json";
    write_served(file, ServedCalls::most_open - 1, now + 100'000'000);
    ServedCalls store{file};
    EXPECT_TRUE(store.record("beta soon", now + 10, now));  // the store is full now
    EXPECT_EQ(store.record("beta new", now + 20, now).error(),
              "too many calls of open Grend sessions were served: try again once a session ends");
    EXPECT_EQ(store.record("alpha n0", now + 100'000'000, now).error(), "this call was served already");
    EXPECT_EQ(store.record("beta soon", now + 10, now + 9).error(), "this call was served already");
    EXPECT_TRUE(store.record("beta new", now + 20, now + 10));  // "beta soon" has ended

    ServedCalls restarted{file};
    EXPECT_EQ(restarted.record("beta new", now + 20, now + 11).error(), "this call was served already");
    EXPECT_EQ(restarted.record("alpha n12345", now + 100'000'000, now + 11).error(),
              "this call was served already");
}

// Each call is one line of the journal; the journal is folded into the file once it is as long as
// the calls kept, and every call served reads back from the two.
TEST(ServedCalls, TheJournalIsFoldedIntoTheFileAndEveryCallReadsBack) {
    TempDir dir;
    const auto file = dir / "served_calls.json";
    const auto journal = dir / "served_calls.journal";
    constexpr int calls = 2500;
    {
        ServedCalls store{file};
        for (int i = 0; i < calls; ++i)
            ASSERT_TRUE(store.record("alpha n" + std::to_string(i), now + 600, now));
    }
    EXPECT_LT(line_count(journal), std::size_t{calls});
    EXPECT_GE(nlohmann::json::parse(read_text(file))["served"].size(), 1000u);
    ServedCalls restarted{file};
    for (int i = 0; i < calls; ++i)
        ASSERT_FALSE(restarted.record("alpha n" + std::to_string(i), now + 600, now + 1)) << i;
}

// A line cut short by a crash is skipped, and the next call's line is not glued onto it.
TEST(ServedCalls, ALineCutShortIsSkippedAndTheNextStandsOnItsOwn) {
    TempDir dir;
    const auto file = dir / "served_calls.json";
    const auto journal = dir / "served_calls.journal";
    EXPECT_TRUE(ServedCalls{file}.record("alpha n1", now + 600, now));
    std::ofstream{journal, std::ios::app} << R"({"key":"alpha n2","exp)";
    EXPECT_TRUE(ServedCalls{file}.record("alpha n3", now + 600, now));
    ServedCalls restarted{file};
    EXPECT_FALSE(restarted.record("alpha n1", now + 600, now));
    EXPECT_FALSE(restarted.record("alpha n3", now + 600, now));
    EXPECT_TRUE(restarted.record("alpha n2", now + 600, now));
}
