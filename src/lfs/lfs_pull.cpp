// LFS pull.
#include "lfs/lfs_pull.hpp"

#include "git/opening/open_repo.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_checkout.hpp"
#include "lfs/object_store.hpp"
#include "lfs/read_only_marking.hpp"

namespace morvik::lfs {
namespace {

// Fetches the objects that HEAD's stubs need and has the stubs filled. pull_lfs_files lists the
// stubs, downloads the objects the store lacks into that store, and only then runs the checkout.
// count_stubs tests the same HEAD files again afterwards, and the difference between the two
// counts is what the pull achieved.
std::uint64_t count_stubs(const HeadLfsFiles& head) {
    std::uint64_t stubs = 0;
    for (const auto& file : *head.files)
        if (is_stub(head.work_folder, file)) ++stubs;
    return stubs;
}

}  // namespace

Result<LfsPullCounts> pull_lfs_files(const std::string& folder, const std::string& remote,
                                     const LfsSshContext& context, const ProgressCallback& progress) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return fail(repo.error());
    auto head = lfs_files_of_head(repo->get());
    if (!head) return LfsPullCounts{};
    auto store = lfs_store_folder(repo->get());
    std::uint64_t stubs = 0;
    std::vector<WantedObject> wanted;
    for (const auto& file : *head->files) {
        if (!is_stub(head->work_folder, file)) continue;
        ++stubs;
        // A stub whose object is in the store already is counted but not requested. If that holds
        // for all stubs, no endpoint is looked up.
        if (!object_in_store(store, file.pointer))
            wanted.push_back({file.path, file.pointer.oid, file.pointer.size});
    }
    if (!wanted.empty()) {
        auto endpoint = lfs_endpoint(repo->get(), remote);
        if (!endpoint) return fail(endpoint.error());
        auto downloaded = download_objects(*endpoint, Direction::Download, head_branch_ref(repo->get()),
                                           std::move(wanted), store, context, progress);
        if (!downloaded) return fail(downloaded.error());
    }
    checkout_lfs_files(folder);
    protect_lockable_files(folder);
    std::uint64_t still = count_stubs(*head);
    // The counts are unsigned: 5 stubs before and 2 after give 3, while 2 before and 3 after give
    // 0 instead of wrapping round.
    return LfsPullCounts{stubs > still ? stubs - still : 0, still};
}

}  // namespace morvik::lfs
