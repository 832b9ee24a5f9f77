// The commands another machine of the fleet may run here, on a repository of this machine's
// library found by the key of its origin URL, with a guard against a repository that changed
// since the caller looked.
#pragma once

#include <string>

#include "app/app_handle.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// The answer as a JSON value, or its error text: "{command} isn't available remotely", "no
// repository with origin {path} here", "several repositories here have that origin", the guard's
// "the repository on {machine} changed since you looked — …", "{key} is required", the command
// table's "invalid args `{key}` for command `{command}`: nul byte found …" for a text holding NUL,
// and the operations' own texts. Runs on a blocking thread.
Result<json::Value> run_remote_command(app::AppHandle& app, const std::string& from,
                                       const std::string& command, const json::Value& args);

}  // namespace morvik::commands
