// Stamps of the files behind a repository's references and configuration.
#include "git/reference_stamps.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "git/generated_config.hpp"
#include "git/handles.hpp"

namespace fs = std::filesystem;

namespace morvik::git {
namespace {

FileStamp stamp_of(const fs::path& path) {
    struct stat info {};
    // lstat: a link in a refs folder is stamped as the link itself.
    if (::lstat(path.c_str(), &info) != 0) return {path};
    return {path,
            true,
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::uint32_t>(info.st_mode),
            static_cast<std::uint32_t>(info.st_uid),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// A folder or link on the way to the repository, followed: another folder behind the same text is
// another repository. A folder is its identity; a file (a worktree's ".git" link) is stamped whole.
FileStamp lead_stamp_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {path};
    bool folder = S_ISDIR(info.st_mode);
    return {
        path,
        true,
        static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino),
        folder ? 0 : static_cast<std::uint64_t>(info.st_size),
        static_cast<std::uint32_t>(info.st_mode),
        static_cast<std::uint32_t>(info.st_uid),
        folder ? 0 : static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void stamp_tree(const fs::path& folder, std::vector<FileStamp>& out) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    out.push_back(stamp_of(folder));
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) out.push_back(stamp_of(entry));
    // A folder that cannot be read whole must not look unchanged.
    if (ec) out.push_back({folder / "(unreadable)"});
}

// The configuration files libgit2 looks for at the global, XDG, system and program-data levels.
void add_config_levels(StampPlan& plan) {
    const struct {
        git_config_level_t level;
        const char* file;
    } levels[] = {{GIT_CONFIG_LEVEL_GLOBAL, ".gitconfig"},
                  {GIT_CONFIG_LEVEL_XDG, "config"},
                  {GIT_CONFIG_LEVEL_SYSTEM, "gitconfig"},
                  {GIT_CONFIG_LEVEL_PROGRAMDATA, "config"}};
    for (const auto& [level, file] : levels) {
        Buf dirs;
        if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &dirs.raw) < 0) {
            git_error_clear();
            continue;
        }
        std::string_view list(dirs.raw.ptr ? dirs.raw.ptr : "", dirs.raw.size);
        while (!list.empty()) {
            auto end = list.find(GIT_PATH_LIST_SEPARATOR);
            auto dir = list.substr(0, end);
            if (!dir.empty()) plan.files.push_back(fs::path(dir) / file);
            list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        }
    }
}

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A linked worktree as the worktree list reads it: its HEAD, lock, links and private refs, and
// the ".git" file in its folder that says whether it is missing.
void add_worktree(StampPlan& plan, const fs::path& admin) {
    for (const char* name : {"HEAD", "gitdir", "locked", "commondir", "config.worktree"})
        plan.files.push_back(admin / name);
    plan.folders.push_back(admin / "refs");
    std::string link = first_line(admin / "gitdir");
    if (link.empty()) return;
    plan.leads.push_back(link);
    plan.leads.push_back(fs::path(link).parent_path());
}

void add_worktrees(StampPlan& plan, const fs::path& common) {
    fs::path worktrees = common / "worktrees";
    plan.files.push_back(worktrees);
    std::error_code ec;
    std::vector<fs::path> admins;
    for (fs::directory_iterator it(worktrees, ec), end; !ec && it != end; it.increment(ec))
        admins.push_back(it->path());
    std::sort(admins.begin(), admins.end());
    for (const auto& admin : admins) add_worktree(plan, admin);
}

}  // namespace

StampPlan stamp_plan_of(git_repository* repo, const std::string& path) {
    StampPlan plan;
    fs::path git_folder = git_repository_path(repo);
    fs::path common = git_repository_commondir(repo);
    plan.leads.push_back(path);
    plan.leads.push_back(fs::path(path) / ".git");
    const char* work = git_repository_workdir(repo);
    if (work) plan.leads.push_back(fs::path(work) / ".git");
    for (const fs::path& folder : {git_folder, common}) {
        plan.files.push_back(folder / "HEAD");
        plan.files.push_back(folder / "config.worktree");
    }
    if (git_folder != common) plan.folders.push_back(git_folder / "refs");
    for (const char* name : {"packed-refs", "config", "shallow", "commondir", "info/grafts",
                             "objects/info/alternates", "objects/info/commit-graph", "objects/pack"})
        plan.files.push_back(common / name);
    plan.folders.push_back(common / "refs");
    plan.folders.push_back(common / "objects/info/commit-graphs");
    add_worktrees(plan, common);
    add_config_levels(plan);
    plan.config_folder = work ? fs::path(work) : git_folder;
    if (auto generated = generated_files_for(plan.config_folder)) {
        if (generated->gitconfig) plan.files.push_back(*generated->gitconfig);
        if (generated->over) plan.files.push_back(*generated->over);
    }
    return plan;
}

std::vector<FileStamp> take_stamps(const StampPlan& plan) {
    std::vector<FileStamp> out;
    out.reserve(plan.leads.size() + plan.files.size() + plan.folders.size());
    for (const auto& lead : plan.leads) out.push_back(lead_stamp_of(lead));
    for (const auto& file : plan.files) out.push_back(stamp_of(file));
    for (const auto& folder : plan.folders) stamp_tree(folder, out);
    return out;
}

bool stamps_are_settled(const std::vector<FileStamp>& stamps, std::chrono::system_clock::time_point taken) {
    // Two seconds: the coarsest step of the file systems a repository lives on (FAT's).
    auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count() -
                 2'000'000'000LL;
    return std::all_of(stamps.begin(), stamps.end(),
                       [&](const FileStamp& s) { return !s.exists || s.modified_ns < limit; });
}

}  // namespace morvik::git
