// Texts read from commits as records show them: text that is not UTF-8 becomes empty.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

// The text, or "" when it is missing or not valid UTF-8.
std::string text_or_empty(const char* text);

// git_commit_summary (the first paragraph on one line), or "" when there is none or it is not UTF-8.
std::string commit_summary_text(git_commit* commit);

// The first 7 characters of a 40-digit id.
std::string short_id_of(const std::string& id);

}  // namespace morvik::git
