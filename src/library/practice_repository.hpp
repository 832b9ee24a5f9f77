// The practice repository: a bare "origin.git" that plays the server and its clone "recipe-book",
// with a scripted history whose commit ids are the same at every build.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace morvik::library {

// Author A of the practice history, also its tagger and the identity of a new "Practice" profile.
inline constexpr const char* practice_author_name = "Robin Example";
inline constexpr const char* practice_author_email = "robin@example.com";

// "{data folder}/practice/recipe-book", the folder the library holds.
std::filesystem::path practice_work_folder(const std::filesystem::path& data_folder);

// Moves an older practice folder aside, deletes old ones, and builds both repositories. Errors:
// "{folder} is a link, not Morvik's own folder: it was left as it is", "could not move the old
// practice repository aside — is a program using a file in it? ({cause})", "could not create
// {folder}: {cause}", "could not build the practice repository: {cause}".
Status build_practice_repository_files(const std::filesystem::path& data_folder);

// Builds the history into `practice` (made and empty). Error: "could not build the practice
// repository: {cause}".
Status build_practice_history(const std::filesystem::path& practice);

}  // namespace morvik::library
