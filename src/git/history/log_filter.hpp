// The filter of a log page: part of an author's name or e-mail, and a span of author times.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_record.hpp"

namespace morvik::git {

struct LogFilter {
    std::optional<std::string> author;  // part of a name or e-mail
    std::optional<std::int64_t> since;  // earliest author time, inclusive
    std::optional<std::int64_t> until;  // latest author time, inclusive
    friend bool operator==(const LogFilter&, const LogFilter&) = default;
};

// The author text trimmed of white space and lower-cased; none when absent or blank.
std::optional<std::string> author_filter_text(const LogFilter& filter);

// True when the filter sets no author text, no `since` and no `until`.
bool log_filter_is_empty(const LogFilter& filter);

// A filter made ready for matching many commits: the author text prepared once.
class LogFilterMatch {
public:
    explicit LogFilterMatch(const LogFilter& filter);
    // Whether the commit's author time lies in the span and, when an author text is set, it is
    // part of the author's name or e-mail (both lower-cased; text that is not UTF-8 never matches).
    bool matches(const git_commit* commit) const;

private:
    std::optional<std::int64_t> since_;
    std::optional<std::int64_t> until_;
    std::optional<std::string> author_;
};

// Read from an object (other keys ignored, a repeated key refused) or an array of the three
// fields in order; null is the same as an absent key.
constexpr auto json_shape(json::Tag<LogFilter>) {
    using json::field;
    return json::record<LogFilter>("LogFilter", field("author", &LogFilter::author),
                                   field("since", &LogFilter::since), field("until", &LogFilter::until));
}

}  // namespace morvik::git
