// The library as the agent access rules see it: ids and names of profiles and projects, and per
// repository its id, name, profile and project.
#pragma once

#include "agent/access_library.hpp"
#include "library/library.hpp"

namespace morvik::library {

agent::AccessLibrary access_library_of(const Library& library);

}  // namespace morvik::library
