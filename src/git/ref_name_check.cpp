/*
 * Trims a typed name, places it under its reference folder and lets libgit2 judge the full name,
 * so "v1" as a tag is tested as "refs/tags/v1".
 */
#include "git/ref_name_check.hpp"

#include <fmt/format.h>
#include <git2.h>

#include "core/unicode_text.hpp"
#include "git/libgit2_init.hpp"

namespace morvik::git {

Result<std::string> check_ref_name(const std::string& noun, const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) return fail(fmt::format("a {} name must not be empty", noun));
    ensure_libgit2_initialised();
    const std::string full = (noun == "branch" ? "refs/heads/" : "refs/tags/") + trimmed;
    int valid = 0;
    if (git_reference_name_is_valid(&valid, full.c_str()) < 0) git_error_clear();
    // The prefix would hide these two: "refs/heads/-x" passes as a reference name, so the bare
    // name is tested too.
    if (trimmed.starts_with('-') || trimmed == "@" || !valid)
        return fail(fmt::format("not a valid {} name: {}", noun, trimmed));
    return trimmed;
}

}  // namespace morvik::git
