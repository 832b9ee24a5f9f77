// MERGE_HEAD and MERGE_MSG read for the labels of a conflict's sides.
#include "conflicts/merge_sides.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/unicode_text.hpp"
#include "git/branch_iteration.hpp"
#include "git/current_head.hpp"
#include "git/oid_text.hpp"

namespace morvik::conflicts {
namespace {

std::string read_git_file(git_repository* repo, const char* name) {
    std::ifstream in(std::filesystem::path{git_repository_path(repo)} / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened leaves the stream failed, so a missing file reads as empty
    // text.
    return in ? bytes.str() : std::string{};
}

// MERGE_HEAD holds one id per line, several when more than two branches are merged; the first
// valid one is taken and lines that are no id are passed over.
std::optional<git_oid> first_merge_head(git_repository* repo) {
    std::istringstream lines(read_git_file(repo, "MERGE_HEAD"));
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        git_oid id;
        // git_oid_fromstrn also accepts a shortened id and fills it up with zeros, so the full
        // length is required too.
        if (git_oid_fromstrn(&id, line.data(), line.size()) == 0 && line.size() == GIT_OID_HEXSZ) return id;
    }
    git_error_clear();
    return std::nullopt;
}

// The first line of the message left without its comment lines.
std::string first_message_line(git_repository* repo) {
    auto text = read_git_file(repo, "MERGE_MSG");
    if (!is_valid_utf8(text)) return {};
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        if (line.starts_with('#')) continue;
        kept += line;
        kept += '\n';
    }
    // Trimming drops blank lines left at the start, so the first line has text unless nothing was
    // kept.
    auto message = trim(kept);
    return message.substr(0, message.find('\n'));
}

void strip_prefixes(std::string& text, std::string_view prefix) {
    while (text.starts_with(prefix)) text.erase(0, prefix.size());
}

// "Merge {source} into {target}" and git's own "Merge branch 'x'" forms.
std::optional<std::string> source_in_message(const std::string& line) {
    if (line.size() < 6 || !line.starts_with("Merge ")) return std::nullopt;
    auto rest = line.substr(6);
    // Example: "Merge remote-tracking branch 'origin/dev' into main" loses " into main" here, then
    // both prefixes, then the quotes, and gives "origin/dev". The last " into " is the one cut.
    if (auto into = rest.rfind(" into "); into != std::string::npos) rest.resize(into);
    strip_prefixes(rest, "remote-tracking ");
    strip_prefixes(rest, "branch ");
    auto first = rest.find_first_not_of('\'');
    auto last = rest.find_last_not_of('\'');
    rest = first == std::string::npos ? std::string{} : rest.substr(first, last - first + 1);
    // A space left over means the text is no single branch name: "Merge branches 'a' and 'b'"
    // gives nothing, and merge_sides turns to branch_at.
    if (rest.empty() || rest.find(' ') != std::string::npos) return std::nullopt;
    return rest;
}

// The callback never stops the walk, so the test of found keeps the first match. A symbolic
// reference has no direct target and is passed over.
std::optional<std::string> branch_at(git_repository* repo, const git_oid& id) {
    std::optional<std::string> found;
    auto walked = git::for_each_branch(repo, GIT_BRANCH_ALL, {"", ""}, [&](git_reference* ref) -> Status {
        const git_oid* target = git_reference_target(ref);
        const char* name = nullptr;
        if (!found && target && git_oid_equal(target, &id) && git_branch_name(&name, ref) == 0 && name)
            found = name;
        git_error_clear();
        return {};
    });
    if (!walked) git_error_clear();
    return found;
}

}  // namespace

std::optional<MergeSides> merge_sides(git_repository* repo) {
    if (git_repository_state(repo) != GIT_REPOSITORY_STATE_MERGE) return std::nullopt;
    auto merged = first_merge_head(repo);
    if (!merged) return std::nullopt;
    MergeSides sides;
    sides.source_id = git::oid_text(*merged);
    // The message is asked first because several branches can point at the merged commit. The last
    // resort is the first seven digits of its id.
    if (auto source = source_in_message(first_message_line(repo)))
        sides.source = *source;
    else if (auto branch = branch_at(repo, *merged))
        sides.source = *branch;
    else
        sides.source = sides.source_id.substr(0, 7);
    sides.target = git::current_head(repo).branch;
    return sides;
}

}  // namespace morvik::conflicts
