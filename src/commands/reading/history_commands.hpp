// The history view's reading commands: the log page with its graph, one commit's detail and
// context, a file's change in a commit, and what deleting a branch would leave unreachable.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/diffs/diff_rows.hpp"
#include "git/history/commit_context.hpp"
#include "git/history/commit_detail.hpp"
#include "git/history/commit_log.hpp"
#include "git/history/log_filter.hpp"

namespace morvik::commands {

// The page of `skip` and `limit` as given; no filter (or null) is the empty filter.
// A filtered walk ends once a newer filter of the repository replaced it (`stop`).
Result<git::LogPage> commit_log(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                                const std::optional<git::LogFilter>& filter, std::stop_token stop);

Result<git::CommitDetail> commit_detail(const std::string& path, const std::string& id);

Result<git::CommitContext> commit_context(const std::string& path, const std::string& id);

// Gives up the repository's context reads still running or waiting: the pointer left the rows.
boost::asio::awaitable<Status> cancel_commit_context(std::string path);

// The rows of one file's change in the commit against its first parent.
Result<std::vector<git::DiffLine>> file_diff(const std::string& path, const std::string& id,
                                             const std::string& file_path);

// A bare count from 0 to 1000.
Result<std::uint64_t> branch_unique_commits(const std::string& path, const std::string& branch);

}  // namespace morvik::commands
