// The library: the user's profiles, projects and repository entries with their settings, as
// library.json stores them and every library command answers them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "gitconfig/git_settings.hpp"

namespace morvik::library {

using gitconfig::GitSettingsLayer;

// A profile's flags are definite; a project or repository entry may leave them to the level above.
struct Profile {
    std::string id{};
    std::string name{};
    std::string color{};                        // stored exactly as the front end sent it
    std::optional<std::string> ssh_key_path{};  // none: no key file
    bool use_agent = false;
    std::optional<std::string> author_name{};
    std::optional<std::string> author_email{};
    bool always_merge_commit = false;
    GitSettingsLayer git{};

    friend bool operator==(const Profile&, const Profile&) = default;
};

struct Project {
    std::string id{};
    std::string profile_id{};
    std::string name{};
    std::optional<std::string> ssh_key_path{};  // none: not set at this level
    std::optional<bool> use_agent{};
    std::optional<bool> always_merge_commit{};
    GitSettingsLayer git{};

    friend bool operator==(const Project&, const Project&) = default;
};

struct RepoEntry {
    std::string id{};
    std::string profile_id{};
    std::optional<std::string> project_id{};  // none: directly under its profile
    std::string name{};
    std::string path{};  // the repository's folder, compared as exact text unless said otherwise
    std::optional<std::string> ssh_key_path{};
    std::optional<bool> use_agent{};
    std::optional<bool> always_merge_commit{};
    GitSettingsLayer git{};

    friend bool operator==(const RepoEntry&, const RepoEntry&) = default;
};

// Projects and repository entries of all profiles stand in one list each; every list keeps the
// order of the file, and new records go at the end.
struct Library {
    std::vector<Profile> profiles;
    std::vector<Project> projects;
    std::vector<RepoEntry> repos;
    GitSettingsLayer git;  // the program level

    friend bool operator==(const Library&, const Library&) = default;
};

// The first record whose id equals the text exactly, or null.
Profile* find_profile(Library& library, const std::string& id);
const Profile* find_profile(const Library& library, const std::string& id);
Project* find_project(Library& library, const std::string& id);
const Project* find_project(const Library& library, const std::string& id);
RepoEntry* find_repo(Library& library, const std::string& id);
const RepoEntry* find_repo(const Library& library, const std::string& id);
// The first project with the id that belongs to the profile, or null.
const Project* find_project_of_profile(const Library& library, const std::string& id,
                                       const std::string& profile_id);

// Keys in the stored order. Every key is written, unset ones as null, except `git`, which is
// written only when its layer is not empty. The array form may stop early only where every value
// left off has a default: after `use_agent`, after a project's `name`, after an entry's `path`,
// after `repos`. One field a line, in the stored order:
// clang-format off
constexpr auto json_shape(json::Tag<Profile>) {
    using json::field;
    return json::record<Profile>("Profile",
        field("id", &Profile::id),
        field("name", &Profile::name),
        field("color", &Profile::color),
        field("ssh_key_path", &Profile::ssh_key_path),
        field("use_agent", &Profile::use_agent),
        field("author_name", &Profile::author_name).or_default(),
        field("author_email", &Profile::author_email).or_default(),
        field("always_merge_commit", &Profile::always_merge_commit).or_default(),
        field("git", &Profile::git).or_default().omit_when_empty());
}

constexpr auto json_shape(json::Tag<Project>) {
    using json::field;
    return json::record<Project>("Project",
        field("id", &Project::id),
        field("profile_id", &Project::profile_id),
        field("name", &Project::name),
        field("ssh_key_path", &Project::ssh_key_path).or_default(),
        field("use_agent", &Project::use_agent).or_default(),
        field("always_merge_commit", &Project::always_merge_commit).or_default(),
        field("git", &Project::git).or_default().omit_when_empty());
}

constexpr auto json_shape(json::Tag<RepoEntry>) {
    using json::field;
    return json::record<RepoEntry>("RepoEntry",
        field("id", &RepoEntry::id),
        field("profile_id", &RepoEntry::profile_id),
        field("project_id", &RepoEntry::project_id),
        field("name", &RepoEntry::name),
        field("path", &RepoEntry::path),
        field("ssh_key_path", &RepoEntry::ssh_key_path).or_default(),
        field("use_agent", &RepoEntry::use_agent).or_default(),
        field("always_merge_commit", &RepoEntry::always_merge_commit).or_default(),
        field("git", &RepoEntry::git).or_default().omit_when_empty());
}

constexpr auto json_shape(json::Tag<Library>) {
    using json::field;
    return json::record<Library>("Library",
        field("profiles", &Library::profiles),
        field("projects", &Library::projects),
        field("repos", &Library::repos),
        field("git", &Library::git).or_default().omit_when_empty());
}
// clang-format on

}  // namespace morvik::library
