// History commands: each is one call of the engine's reading side.
#include "commands/history_commands.hpp"

#include "git/diffs/file_diff.hpp"
#include "git/history/unique_commits.hpp"

namespace morvik::commands {

Result<git::LogPage> commit_log(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                                const std::optional<git::LogFilter>& filter) {
    // A missing filter becomes a default LogFilter, so the engine is handed a filter in both
    // cases.
    return git::log_page(path, skip, limit, filter.value_or(git::LogFilter{}));
}

Result<git::CommitDetail> commit_detail(const std::string& path, const std::string& id) {
    // The git:: prefix is needed: without it the name would resolve to this very function, which
    // would then call itself without end. The same holds for the other forwarders here.
    return git::commit_detail(path, id);
}

Result<git::CommitContext> commit_context(const std::string& path, const std::string& id) {
    return git::commit_context(path, id);
}

Result<std::vector<git::DiffLine>> file_diff(const std::string& path, const std::string& id,
                                             const std::string& file_path) {
    // Commit id and file path are both strings, so swapping them would still compile.
    return git::commit_file_diff(path, id, file_path);
}

Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch) {
    return git::branch_unique_commits(path, branch);
}

}  // namespace morvik::commands
