/*
 * Moves objects in both directions between a local store and a test server, or another store on
 * the same machine, and checks the counts, the error texts and what lands on disk. A run takes the
 * wanted objects, asks the server about them in batches, then transfers each one the answer
 * allows. What can't be found is listed in the result, while a refusal or a bad answer ends the
 * run with an error. Server knobs produce the faults and stay set until the next set_knobs.
 */
#include "lfs/object_transfer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lfs/lfs_progress.hpp"
#include "lfs/object_store.hpp"
#include "lfs_fixture.hpp"
#include "support/lfs_server.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using lfs::Direction;
using lfs::WantedObject;

// The server, store and progress texts last as long as the object, so a later run in the same test
// meets what an earlier one left.
struct Transfer {
    LfsServer server;
    TempDir store;
    std::vector<std::string> progress;

    // There is no SSH target, so no sign-in comes before the batch call.
    lfs::LfsEndpoint endpoint() const { return lfs::RemoteEndpoint{server.url(), std::nullopt}; }

    // Each content goes to the server; answers them as wanted objects named by their index.
    std::vector<WantedObject> served(const std::vector<std::string>& contents) const {
        std::vector<WantedObject> wanted;
        // The index is padded to three digits, so the first content is files/000.bin, the name the
        // error texts below expect.
        for (std::size_t i = 0; i < contents.size(); ++i)
            wanted.push_back(
                {fmt::format("files/{:03}.bin", i), server.put_object(contents[i]), contents[i].size()});
        return wanted;
    }

    // The list is taken by value, so a test can run the same one again.
    Result<lfs::TransferResult> run(Direction direction, std::vector<WantedObject> wanted) {
        return lfs::download_objects(endpoint(), direction, std::string{"refs/heads/main"}, std::move(wanted),
                                     store.path(), {},
                                     [&](std::string text) { progress.push_back(std::move(text)); });
    }

    // The recorded body is text and is parsed once more here; requests for the objects themselves
    // are left out.
    std::vector<nlohmann::json> batch_calls() const {
        std::vector<nlohmann::json> calls;
        for (const auto& request : server.requests())
            if (request["path"] == "/objects/batch")
                calls.push_back(nlohmann::json::parse(request["body"].get<std::string>()));
        return calls;
    }

    // The size is compared too, so a partly written file doesn't pass as stored.
    bool stored(const WantedObject& object) const {
        return lfs::object_in_store(store.path(), lfs::LfsPointer{object.oid, object.size});
    }
    // A store that never got a tmp folder counts as empty as well.
    bool tmp_is_empty() const { return !fs::exists(store / "tmp") || fs::is_empty(store / "tmp"); }
};

TEST(DownloadObjects, GoesInBatchesOfAHundredAndAMissingObjectIsListed) {
    Transfer t;
    std::vector<std::string> contents;
    for (int i = 0; i < 150; ++i) contents.push_back(fmt::format("object number {}\n", i));
    auto wanted = t.served(contents);
    wanted.push_back({"files/same.bin", wanted[0].oid, wanted[0].size});  // one content, two paths
    // This object is never put on the server. The list now has 152 entries but 151 distinct
    // objects, which makes batches of 100 and 51.
    WantedObject gone{"files/gone.bin", std::string(64, 'f'), 10};
    wanted.push_back(gone);

    auto result = t.run(Direction::Download, wanted);
    ASSERT_TRUE(result) << result.error();
    // Objects are counted, not paths: files/same.bin shares its content with the first entry and
    // adds nothing.
    EXPECT_EQ(result->transferred, 150u);
    EXPECT_EQ(result->not_transferred, std::vector<std::string>{"files/gone.bin"});
    for (int i = 0; i < 150; ++i) EXPECT_TRUE(t.stored(wanted[i]));

    auto calls = t.batch_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["objects"].size(), 100u);
    EXPECT_EQ(calls[1]["objects"].size(), 51u);
    EXPECT_EQ(calls[0]["operation"], "download");
    EXPECT_EQ(calls[0]["ref"]["name"], "refs/heads/main");
    EXPECT_EQ(calls[0]["transfers"], nlohmann::json::array({"basic"}));
    // Objects are sorted by oid across the batches, so the last of the first batch comes before
    // the first of the second.
    EXPECT_LT(calls[0]["objects"][99]["oid"].get<std::string>(),
              calls[1]["objects"][0]["oid"].get<std::string>());

    // One text for each of the 151 objects and one at the start of each batch make 153.
    ASSERT_EQ(t.progress.size(), 151u + 2u);
    // The sum starts at 10, the size of the missing object, which counts towards the total and the
    // final text though it never arrives.
    std::uint64_t total = 10;
    for (const auto& c : contents) total += c.size();
    EXPECT_EQ(t.progress.front(),
              fmt::format("Downloading Git LFS files: 0 of 151, 0 bytes of {}…", lfs::byte_size_text(total)));
    EXPECT_EQ(t.progress.back(), fmt::format("Downloading Git LFS files: 151 of 151, {} of {}…",
                                             lfs::byte_size_text(total), lfs::byte_size_text(total)));
    EXPECT_EQ(t.progress[100], t.progress[101]);  // the second batch starts where the first ended
}

TEST(DownloadObjects, ABodyThatIsNotTheObjectNeverEntersTheStore) {
    const std::string content = content_of(200000);
    // The knob names the fault, extra fills the knob of that name, and cause is how the error goes
    // on after the file's name. An empty cause accepts any ending.
    struct Case {
        std::string knob;
        nlohmann::json extra;
        std::string cause;
    };
    // The wrong body has the right length, 200000 bytes, so only its digest gives it away.
    const std::vector<Case> cases = {
        {"short", {}, "199999 bytes with sha256 "},
        {"wrong", {}, "200000 bytes with sha256 "},
        {"long", 1, "more than the 200000 bytes expected"},
        // A server that keeps sending is cut off as soon as the object's size is passed.
        {"long", 50000000, "more than the 200000 bytes expected"},
        // The connection drops halfway through the body.
        {"cut", {}, ""},
    };
    for (const auto& c : cases) {
        // A new server and store for each case, so that nothing from the case before can pass for
        // this one's result.
        Transfer t;
        auto wanted = t.served({content});
        nlohmann::json knobs = {{c.knob, {wanted[0].oid}}};
        // The {} entries are null and set no extra knob.
        if (!c.extra.is_null()) knobs["extra"] = c.extra;
        t.server.set_knobs(knobs);
        auto result = t.run(Direction::Download, wanted);
        ASSERT_FALSE(result) << c.knob;
        EXPECT_TRUE(result.error().starts_with("files/000.bin didn't download whole: " + c.cause))
            << result.error();
        EXPECT_FALSE(t.stored(wanted[0]));
        EXPECT_TRUE(t.tmp_is_empty());
    }
}

TEST(DownloadObjects, RefusalsAndUnsuccessfulAnswersEndTheTransferWithTheirTexts) {
    Transfer t;
    auto wanted = t.served({"one\n"});
    // No message is given, so the expected text ends in the space after the code.
    t.server.set_knobs({{"errors", {{wanted[0].oid, {{"code", 422}}}}}});
    EXPECT_EQ(t.run(Direction::Download, wanted).error(), "the LFS server refused files/000.bin: 422 ");
    // A 404 only lists a download; on an upload it is a refusal like any other.
    t.server.set_knobs({{"errors", {{wanted[0].oid, {{"code", 404}, {"message", "gone"}}}}}});
    // The object has to be in the store, or the upload would list it as not transferred and never
    // meet the refusal.
    ASSERT_TRUE(lfs::store_bytes(t.store.path(), "one\n"));
    EXPECT_EQ(t.run(Direction::Upload, wanted).error(), "the LFS server refused files/000.bin: 404 gone");

    t.server.set_knobs({{"require_auth", "Bearer nobody-has-it"}});
    EXPECT_EQ(t.run(Direction::Download, wanted).error(),
              "the LFS server answered 401 Unauthorized: Credentials needed (Morvik signs in to an LFS "
              "server over SSH only)");
    // The message is a number, not a string, so the error keeps the status alone.
    t.server.set_knobs({{"status", 500}, {"status_body", "{\"message\": 7}"}});
    EXPECT_EQ(t.run(Direction::Download, wanted).error(),
              "the LFS server answered 500 Internal Server Error");
    t.server.set_knobs({{"status", 200}, {"status_body", "{\"objects\": null}"}});
    EXPECT_TRUE(t.run(Direction::Download, wanted)
                    .error()
                    .starts_with("the LFS server answered something unreadable ("));

    auto unreachable =
        lfs::download_objects(lfs::RemoteEndpoint{"http://127.0.0.1:1", std::nullopt}, Direction::Download,
                              std::nullopt, wanted, t.store.path(), {}, [](std::string) {});
    EXPECT_TRUE(unreachable.error().starts_with("could not reach the LFS server: ")) << unreachable.error();
    // The knobs still spoil every batch answer, so this can succeed only because an empty list
    // asks the server nothing.
    EXPECT_TRUE(t.run(Direction::Download, {})->not_transferred.empty());
}

TEST(UploadObjects, SendsWholeObjectsOnlyAndGitLfsFetchesWhatArrived) {
    Transfer t;
    const std::string content = content_of(70000, 'k');
    auto stored = lfs::store_bytes(t.store.path(), content);
    ASSERT_TRUE(stored);
    // A short file in the store, as an interrupted copy leaves it, is never sent.
    WantedObject whole{"big.bin", stored->oid, stored->size};
    WantedObject partial{"partial.bin", std::string(64, 'a'), 100};
    fs::create_directories(lfs::object_path(t.store.path(), partial.oid).parent_path());
    // These 9 bytes lie under an object said to have 100, so the size check finds it out.
    write_file(lfs::object_path(t.store.path(), partial.oid), "only part");
    t.server.set_knobs({{"action_header", {{"content-type", "application/x-custom"}}}});

    auto result = t.run(Direction::Upload, {whole, partial});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->transferred, 1u);
    EXPECT_EQ(result->not_transferred, std::vector<std::string>{"partial.bin"});
    EXPECT_TRUE(t.server.has_object(whole.oid));
    EXPECT_FALSE(t.server.has_object(partial.oid));
    for (const auto& request : t.server.requests()) {
        if (request["method"] != "PUT") continue;
        // The server's header replaces the client's own: the lowercase name is the one set by the
        // knob, and a capitalized one beside it would send the type twice.
        EXPECT_EQ(request["headers"].value("content-type", ""), "application/x-custom");
        EXPECT_FALSE(request["headers"].contains("Content-Type"));
        EXPECT_FALSE(request["headers"].contains("Expect"));
    }

    // Again: the server holds it, so the entry has no actions and nothing is sent or counted.
    t.server.forget_requests();
    auto again = t.run(Direction::Upload, {whole});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->transferred, 0u);
    EXPECT_TRUE(again->not_transferred.empty());
    // The one request is the batch call, which is needed to learn that the server has the object.
    EXPECT_EQ(t.server.requests().size(), 1u);

    // Debian's git-lfs fetches from the same server what was uploaded, whole.
    TempRepo repo = lfs_repo();
    repo.write("big.bin", content);
    repo.commit_all("big");
    TempRepo bare = TempRepo::bare();
    repo.git({"remote", "add", "origin", bare.path_text()});
    // Without --no-verify the pre-push hook of git-lfs could upload the object itself, and the
    // clone would no longer show that the upload above worked.
    repo.git(
        {"-c", "lfs.url=" + t.server.url(), "push", "-q", "--no-verify", "origin", "HEAD:refs/heads/main"});
    TempDir clone;
    run_program(
        {"git", "-c", "lfs.url=" + t.server.url(), "clone", "-q", bare.path_text(), (clone / "c").string()});
    EXPECT_EQ(read_file(clone / "c" / "big.bin"), content);
}

TEST(LocalCopy, CopiesBetweenStoresAndListsWhatTheOtherStoreLacks) {
    TempDir store;
    TempRepo other = TempRepo::bare();
    // The other repository keeps its store in its lfs folder, while the endpoint below is given
    // the repository's path.
    auto present = lfs::store_bytes(other.path() / "lfs", "present\n");
    ASSERT_TRUE(present);
    std::vector<std::string> progress;
    auto result = lfs::download_objects(
        lfs::LocalEndpoint{other.path()}, Direction::Download, std::nullopt,
        {{"a.bin", present->oid, present->size}, {"b.bin", std::string(64, 'b'), 3}}, store.path(), {},
        [&](std::string text) { progress.push_back(std::move(text)); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->transferred, 1u);
    EXPECT_EQ(result->not_transferred, std::vector<std::string>{"b.bin"});
    EXPECT_TRUE(lfs::object_in_store(store.path(), *present));
    // The count goes up for the missing object too, and no byte sizes are given.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Copying Git LFS files: 1 of 2…", "Copying Git LFS files: 2 of 2…"}));
}

}  // namespace
}  // namespace morvik::test
