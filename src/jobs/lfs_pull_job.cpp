// LFS downloads of repository jobs.
#include "jobs/lfs_pull_job.hpp"

#include <fmt/format.h>

#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "lfs/lfs_progress.hpp"
#include "lfs/lfs_pull.hpp"
#include "lfs/lfs_status.hpp"

namespace morvik::jobs {
namespace {

// Builds the command text that is reported with the outcome; nothing here runs it, the download
// goes through pull_lfs_files.
std::string lfs_pull_command(const network::RemoteAccess& access) {
    return network::network_prefix(access.settings) + equiv::git_command_line({"lfs", "pull"});
}

}  // namespace

// With 0 missing the text is the first sentence alone; 1 missing adds a second one with "is", 2 or
// more with "are".
std::string lfs_pull_summary_text(std::uint64_t fetched, std::uint64_t missing) {
    std::string text = fmt::format("Got {} from Git LFS.", equiv::count_noun(fetched, "file"));
    if (missing != 0)
        text += fmt::format(" {} still {}: the server didn't have them.", equiv::count_noun(missing, "stub"),
                            missing == 1 ? "is" : "are");
    return text;
}

// The strict form: no LFS files and a failed download are both errors here, while
// lfs_pull_after_pull answers nothing for the first and a text for the second.
Result<equiv::Outcome> get_lfs_files(const std::string& path, const network::RemoteAccess& access) {
    auto counts = lfs::lfs_file_counts(path);
    const auto* files = std::get_if<lfs::LfsFileCounts>(&counts);
    if (!files) return fail(std::string{"this repository has no Git LFS files checked out"});
    // With no stubs left the remote isn't contacted, so the list of commands stays empty.
    if (files->stubs == 0) return equiv::Outcome{"Nothing to get: every Git LFS file is here already.", {}};
    std::string command = lfs_pull_command(access);
    auto pulled =
        lfs::pull_lfs_files(path, "origin", network::lfs_ssh_context(access), lfs::LfsProgressForwarder{});
    if (!pulled) return fail(fmt::format("its Git LFS files weren't fetched: {}", pulled.error()));
    return equiv::Outcome{lfs_pull_summary_text(pulled->got, pulled->still), {command}};
}

// None means there was nothing to download. A failure has no error path: it becomes part of the
// text, so the caller can still report its own result.
std::optional<LfsAfterPull> lfs_pull_after_pull(const std::string& path,
                                                const network::RemoteAccess& access) {
    auto counts = lfs::lfs_file_counts(path);
    const auto* files = std::get_if<lfs::LfsFileCounts>(&counts);
    if (!files || files->stubs == 0) return std::nullopt;
    std::string command = lfs_pull_command(access);
    auto pulled =
        lfs::pull_lfs_files(path, "origin", network::lfs_ssh_context(access), lfs::LfsProgressForwarder{});
    if (!pulled)
        return LfsAfterPull{
            fmt::format("Not everything came: {}; Get LFS files tries again.", pulled.error()), command};
    // Files still missing don't make this a failure; their count goes into the text.
    return LfsAfterPull{lfs_pull_summary_text(pulled->got, pulled->still), command};
}

}  // namespace morvik::jobs
