// One page of a repository's history: the commits reachable from its local branches, remote
// branches and tags, newest first in topological order, with their references and graph lanes.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/history/log_filter.hpp"
#include "git/references/ref_label.hpp"

namespace morvik::git {

struct LogRow {
    std::string id;
    std::string short_id;
    std::string summary;  // empty when there is none or it is not UTF-8
    std::string author;   // the author's name; empty when it is not UTF-8
    std::int64_t time = 0;
    std::vector<std::string> parents;
    std::vector<RefLabel> refs;  // in label order
    std::uint64_t lane = 0;
    std::vector<std::uint64_t> incoming;
    std::vector<std::uint64_t> outgoing;
    std::vector<std::uint64_t> through;
};

struct LogPage {
    std::vector<LogRow> rows;
    std::uint64_t lane_count = 0;  // lanes of every commit taken, the skipped ones included
    bool has_more = false;
    // Commits in the whole history, so that a caller can size its list and ask for any page;
    // none on a filtered page, whose matches are counted only as far as the page reaches.
    std::optional<std::uint64_t> total;
};

// Rows `skip` to `skip + limit` of the history (with a non-empty filter: of the matching commits,
// without lanes). A filtered walk ends as soon as `stop` is requested, with `given_up`'s text.
// Errors: those of open_repo_at, libgit2's text.
Result<LogPage> log_page(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                         const LogFilter& filter, std::stop_token stop = {});

// What a walk that was stopped answers.
inline constexpr const char* walk_given_up_text = "the read was given up: a newer one replaced it";

constexpr auto json_shape(json::Tag<LogRow>) {
    using json::field;
    return json::record<LogRow>("LogRow", field("id", &LogRow::id), field("short_id", &LogRow::short_id),
                                field("summary", &LogRow::summary), field("author", &LogRow::author),
                                field("time", &LogRow::time), field("parents", &LogRow::parents),
                                field("refs", &LogRow::refs), field("lane", &LogRow::lane),
                                field("incoming", &LogRow::incoming), field("outgoing", &LogRow::outgoing),
                                field("through", &LogRow::through));
}

constexpr auto json_shape(json::Tag<LogPage>) {
    using json::field;
    return json::record<LogPage>("LogPage", field("rows", &LogPage::rows),
                                 field("lane_count", &LogPage::lane_count),
                                 field("has_more", &LogPage::has_more), field("total", &LogPage::total));
}

}  // namespace morvik::git
