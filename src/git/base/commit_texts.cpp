// Commit texts for records.
#include "git/base/commit_texts.hpp"

#include "core/unicode_text.hpp"

namespace morvik::git {

// Checks commit text for null and invalid UTF-8 before it becomes a std::string, and shortens ids
// by cutting them.
std::string text_or_empty(const char* text) {
    if (text == nullptr || !is_valid_utf8(text)) return {};
    return text;
}

std::string commit_summary_text(git_commit* commit) {
    return text_or_empty(git_commit_summary(commit));
}

std::string short_id_of(const std::string& id) {
    return id.substr(0, 7);
}

}  // namespace morvik::git
