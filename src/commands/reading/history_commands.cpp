// History commands: each is one call of the engine's reading side.
#include "commands/reading/history_commands.hpp"

#include "commands/dispatch/runtime.hpp"
#include "git/diffs/file_diff.hpp"
#include "git/history/unique_commits.hpp"
#include "jobs/claim_key.hpp"

namespace morvik::commands {

Result<git::LogPage> commit_log(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                                const std::optional<git::LogFilter>& filter, std::stop_token stop) {
    // The stop token goes on to the walk itself, as nothing here checks it.
    return git::log_page(path, skip, limit, filter.value_or(git::LogFilter{}), std::move(stop));
}

Result<git::CommitDetail> commit_detail(const std::string& path, const std::string& id) {
    return git::commit_detail(path, id);
}

Result<git::CommitContext> commit_context(const std::string& path, const std::string& id) {
    return git::commit_context(path, id);
}

// Takes the path by value because a coroutine may start after the caller's string is gone; the
// frame keeps its own copy.
boost::asio::awaitable<Status> cancel_commit_context(std::string path) {
    auto executor = co_await boost::asio::this_coro::executor;
    // The cast is unchecked, so this coroutine must run on an io_context executor; one from a
    // thread pool would make it undefined.
    auto& io =
        static_cast<boost::asio::io_context&>(boost::asio::query(executor, boost::asio::execution::context));
    // Reads are looked up by the repository key derived from the path, not by the raw path, and
    // only those of the CommitContext kind are stopped.
    Runtime::of(io).superseded_reads().stop_all(jobs::claim_keys(path).repository, ReadKind::CommitContext);
    // Success is answered without saying whether any read was there to stop.
    co_return Status{};
}

Result<std::vector<git::DiffLine>> file_diff(const std::string& path, const std::string& id,
                                             const std::string& file_path) {
    return git::commit_file_diff(path, id, file_path);
}

Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch) {
    return git::branch_unique_commits(path, branch);
}

}  // namespace morvik::commands
