// Reading parents and committer time from a commit object's header lines.
#include "git/commits/commit_header.hpp"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"

namespace morvik::git {
namespace {

// The time of a signature line "Name <mail> 1700000000 +0100": the number after the last '>'.
std::int64_t signature_time(std::string_view line) {
    // Searching from the end skips any '>' inside the name, so the rest begins right after the
    // mail address.
    std::size_t close = line.rfind('>');
    if (close == std::string_view::npos) return 0;
    std::string_view rest = line.substr(close + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::int64_t time = 0;
    // from_chars skips no blanks itself, hence the loop above. It stops at the first non-digit, so
    // " 1700000000 +0100" gives 1700000000 and the zone is ignored. Without digits, or on
    // overflow, time stays 0.
    std::from_chars(rest.data(), rest.data() + rest.size(), time);
    return time;
}

}  // namespace

std::optional<CommitHeader> parse_commit_header(std::string_view data) {
    CommitHeader header;
    bool has_tree = false;
    while (!data.empty()) {
        std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        // A last line without '\n' must empty the view: npos + 1 wraps to 0, which would remove
        // nothing and loop forever.
        data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
        if (line.empty()) break;  // the message follows
        if (line.starts_with("tree ")) {
            has_tree = true;
        } else if (line.starts_with("parent ")) {
            git_oid parent;
            // The exact length, 7 for "parent " plus 40 hex digits, is tested first, so the id is
            // never read past the line's end.
            if (line.size() != 7 + GIT_OID_HEXSZ ||
                git_oid_fromstrn(&parent, line.data() + 7, GIT_OID_HEXSZ) < 0)
                return std::nullopt;
            header.parents.push_back(parent);
        } else if (line.starts_with("committer ")) {
            header.committer_time = signature_time(line);
            break;  // nothing the order needs comes after the committer
        }
    }
    // Only the tree line is required: a header without a committer line still parses, with time 0.
    if (!has_tree) return std::nullopt;
    return header;
}

Result<CommitHeader> read_commit_header(git_odb* odb, const git_oid& id) {
    git_odb_object* raw = nullptr;
    if (int rc = git_odb_read(&raw, odb, &id); rc < 0) return fail(take_git_error(rc).text());
    OdbObject object{raw};
    if (git_odb_object_type(object.get()) != GIT_OBJECT_COMMIT) return fail("object is no commit object");
    // The view borrows the object's buffer, while the parsed header holds its own copies of the
    // ids and so outlives the object.
    auto header = parse_commit_header(
        {static_cast<const char*>(git_odb_object_data(object.get())), git_odb_object_size(object.get())});
    if (!header) return fail(fmt::format("failed to parse commit {}", oid_text(id)));
    return *header;
}

}  // namespace morvik::git
