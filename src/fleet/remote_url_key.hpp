// Naming a repository across machines by the URL of its remote "origin": the comparison key of a
// URL, the origin URL of a folder, and the library labels of a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/library.hpp"

namespace morvik::fleet {

// The key under which forms of one address compare equal: no scheme, no user part, no trailing
// "/" or ".git", the host lower-cased, the path as written. Never fails.
std::string normalize_remote_url(std::string_view url);

// The URL without the password of its user part ("https://me:secret@host/x" gives
// "https://me@host/x"), so that a published or shown origin never carries a password.
std::string without_password(std::string_view url);

// The URL of the folder's remote "origin", password removed; none without a repository there,
// without the remote, or for a URL that is not UTF-8.
std::optional<std::string> origin_url(const std::string& path);

struct RepoLabels {
    std::string id;
    std::string name;
    std::string place;  // the profile's name, or the profile's name, " › " and the project's
};

// The first library repository whose path equals `path` byte for byte, with its labels; a missing
// profile's name is the empty text.
std::optional<RepoLabels> library_repo_labels(const library::Library& library, const std::string& path);

// The place of a library repository; `missing_profile` stands for the name of a missing profile.
std::string repo_place(const library::Library& library, const library::RepoEntry& entry,
                       std::string_view missing_profile);

}  // namespace morvik::fleet
