// Log filter: when it is empty, and whether a commit matches it.
#include "git/history/log_filter.hpp"

#include "core/unicode_text.hpp"

namespace morvik::git {
namespace {

bool holds_text(const char* field, const std::string& text) {
    if (field == nullptr || !is_valid_utf8(field)) return false;
    return unicode_lower(field).find(text) != std::string::npos;
}

}  // namespace

std::optional<std::string> author_filter_text(const LogFilter& filter) {
    if (!filter.author) return std::nullopt;
    std::string trimmed = trim(*filter.author);
    if (trimmed.empty()) return std::nullopt;
    return unicode_lower(trimmed);
}

bool log_filter_is_empty(const LogFilter& filter) {
    return !author_filter_text(filter) && !filter.since && !filter.until;
}

LogFilterMatch::LogFilterMatch(const LogFilter& filter)
    : since_(filter.since), until_(filter.until), author_(author_filter_text(filter)) {}

bool LogFilterMatch::matches(const git_commit* commit) const {
    const git_signature* signature = git_commit_author(commit);
    std::int64_t time = signature->when.time;
    if (since_ && time < *since_) return false;
    if (until_ && time > *until_) return false;
    // The span is tested first: lower-casing is the costly part.
    if (!author_) return true;
    return holds_text(signature->name, *author_) || holds_text(signature->email, *author_);
}

}  // namespace morvik::git
