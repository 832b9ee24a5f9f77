// Stamps of the files behind a repository's references and configuration.
#include "git/cache/reference_stamps.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "git/base/handles.hpp"
#include "git/opening/config_search_path.hpp"
#include "git/opening/generated_config.hpp"

namespace fs = std::filesystem;

namespace morvik::git {
namespace {

// A folder or link on the way to the repository, followed: another folder behind the same text is
// another repository. A folder is its identity; a file (a worktree's ".git" link) is stamped whole.
FileStamp lead_stamp_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {path};
    FileStamp stamp = stamp_from_stat(path, info);
    if (S_ISDIR(info.st_mode)) stamp.size = stamp.modified_ns = stamp.changed_ns = 0;
    return stamp;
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

// The files `file` includes itself, conditional or not: a condition that does not hold today
// (the git folder, the branch) can hold tomorrow, and the condition's own inputs are stamped.
std::vector<fs::path> includes_of(const fs::path& file) {
    std::vector<fs::path> out;
    git_config* raw_config = nullptr;
    if (git_config_new(&raw_config) < 0) {
        git_error_clear();
        return out;
    }
    Config config(raw_config);
    git_config_iterator* raw_entries = nullptr;
    if (git_config_add_file_ondisk(config.get(), file.c_str(), GIT_CONFIG_LEVEL_APP, nullptr, 0) < 0 ||
        git_config_iterator_new(&raw_entries, config.get()) < 0) {
        git_error_clear();
        return out;
    }
    ConfigIterator entries(raw_entries);
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, entries.get()) == 0) {
        std::string_view name = entry->name;
        bool include = name == "include.path" || (name.starts_with("includeif.") && name.ends_with(".path"));
        if (entry->include_depth != 0 || !include || !entry->value) continue;
        if (auto path = included_config_path(file, entry->value)) out.push_back(std::move(*path));
    }
    git_error_clear();
    return out;
}

// Every configuration file and the files they include, to libgit2's depth of ten; missing ones
// too, so that their appearance is seen.
void add_configs_and_includes(StampPlan& plan, std::vector<fs::path> configs) {
    constexpr int include_depth = 10;
    std::set<fs::path> seen;
    for (int depth = 0; depth <= include_depth && !configs.empty(); ++depth) {
        std::vector<fs::path> next;
        for (auto& file : configs) {
            if (!seen.insert(file).second) continue;
            for (auto& included : includes_of(file)) next.push_back(std::move(included));
            plan.files.push_back(std::move(file));
        }
        configs = std::move(next);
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

StampPlan opening_plan_of(git_repository* repo, const std::string& path) {
    StampPlan plan;
    fs::path git_folder = git_repository_path(repo);
    fs::path common = git_repository_commondir(repo);
    plan.leads.push_back(path);
    plan.leads.push_back(fs::path(path) / ".git");
    const char* work = git_repository_workdir(repo);
    if (work) plan.leads.push_back(fs::path(work) / ".git");
    std::vector<fs::path> configs;
    // HEAD too: a configuration included on a branch condition changes with it.
    for (const fs::path& folder : {git_folder, common}) {
        plan.files.push_back(folder / "HEAD");
        plan.files.push_back(folder / "commondir");
        configs.push_back(folder / "config.worktree");
    }
    plan.files.push_back(git_folder / "gitdir");
    configs.push_back(common / "config");
    for (auto& file : config_level_files()) configs.push_back(std::move(file));
    plan.config_folder = work ? fs::path(work) : git_folder;
    if (auto generated = generated_files_for(plan.config_folder)) {
        if (generated->gitconfig) configs.push_back(*generated->gitconfig);
        if (generated->over) configs.push_back(*generated->over);
    }
    add_configs_and_includes(plan, std::move(configs));
    return plan;
}

StampPlan stamp_plan_of(git_repository* repo, const std::string& path) {
    StampPlan plan = opening_plan_of(repo, path);
    fs::path git_folder = git_repository_path(repo);
    fs::path common = git_repository_commondir(repo);
    if (git_folder != common) plan.folders.push_back(git_folder / "refs");
    for (const char* name : {"packed-refs", "shallow", "info/grafts", "objects/info/alternates",
                             "objects/info/commit-graph", "objects/pack"})
        plan.files.push_back(common / name);
    plan.folders.push_back(common / "refs");
    plan.folders.push_back(common / "objects/info/commit-graphs");
    add_worktrees(plan, common);
    return plan;
}

std::vector<FileStamp> take_stamps(const StampPlan& plan) {
    std::vector<FileStamp> out;
    out.reserve(plan.leads.size() + plan.files.size() + plan.folders.size());
    for (const auto& lead : plan.leads) out.push_back(lead_stamp_of(lead));
    for (const auto& file : plan.files) out.push_back(stamp_of(file));
    for (const auto& folder : plan.folders) stamp_tree(folder, out);
    for (const auto& object : plan.named_objects) out.push_back(presence_stamp_of(object));
    return out;
}

}  // namespace morvik::git
