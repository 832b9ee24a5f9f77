// The clone job: claims the destination folder, clones into it and ends with "cloned" (the
// destination as asked, the message and command lines) or "failed".
#pragma once

#include <string>

#include "core/result.hpp"
#include "jobs/clone_repository.hpp"
#include "jobs/job_thread.hpp"

namespace morvik::jobs {

// start.claim is the destination text; answers the job id or spawn_job's errors.
Result<std::string> spawn_clone_job(JobStart start, CloneRequest request);

}  // namespace morvik::jobs
