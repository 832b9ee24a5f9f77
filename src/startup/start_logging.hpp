// The desktop program's log: standard output and Morvik.log in the log folder that the
// command line's data-folder argument decides.
#pragma once

#include "core/result.hpp"

namespace morvik::startup {

Status start_logging();

}  // namespace morvik::startup
