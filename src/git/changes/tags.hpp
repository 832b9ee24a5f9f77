// Local tags: a lightweight or annotated tag made at a revision, and a tag removed.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// Annotated when the trimmed message is not empty, else lightweight; never moves a tag. Answers the
// trimmed name. Errors: the open texts, check_ref_name's, "a tag named {name} already exists", "no
// such commit", "no identity for an annotated tag: set a name and email on the profile, or leave the
// message empty", "invalid identity: {cause}", libgit2's text.
Result<std::string> make_tag(const std::string& path, const std::string& name, const std::string& at,
                             const std::string& message, const std::string& tagger_name,
                             const std::string& tagger_email);

// The equivalent command line of make_tag, every value trimmed.
std::string tag_commands(const std::string& name, const std::string& at, const std::string& message,
                         const std::string& tagger_name, const std::string& tagger_email);

// The tag name is taken as given, never trimmed. Errors: the open texts, "no such tag: {tag}",
// libgit2's message.
Result<equiv::Outcome> remove_tag(const std::string& path, const std::string& tag);

}  // namespace morvik::git
