// The practice repository's commands: whether it exists and is in the library, and building it
// into the library under the "Practice" profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"
#include "jobs/job_registry.hpp"
#include "library/library.hpp"

namespace morvik::commands {

struct PracticeStatus {
    std::string path;                    // the practice working repository's folder
    bool exists = false;                 // that folder holds a ".git"
    std::optional<std::string> repo_id;  // the library entry for that folder
};

struct PracticeResult {
    library::Library library;
    std::string repo_id;
};

// Error: "library lock poisoned".
Result<PracticeStatus> practice_status(app::AppState& state);

// Claims the working folder's path text, builds the practice repository, releases the claim.
// Errors: the claim's, the build's.
Status run_practice_build(jobs::JobRegistry& jobs, const std::string& work_folder,
                          const std::filesystem::path& data_folder);

// Builds it, then adds it to the library: to the first profile named exactly "Practice", or to a new
// one with an example identity; nothing changes when the library holds the folder already.
// Errors: run_practice_build's, the library edit's, "no profile", "the practice repository did not
// reach the Library".
Result<PracticeResult> build_practice_repository(app::AppState& state);

constexpr auto json_shape(json::Tag<PracticeStatus>) {
    using json::field;
    return json::record<PracticeStatus>("PracticeStatus", field("path", &PracticeStatus::path),
                                        field("exists", &PracticeStatus::exists),
                                        field("repo_id", &PracticeStatus::repo_id));
}
constexpr auto json_shape(json::Tag<PracticeResult>) {
    using json::field;
    return json::record<PracticeResult>("PracticeResult", field("library", &PracticeResult::library),
                                        field("repo_id", &PracticeResult::repo_id));
}

}  // namespace morvik::commands
