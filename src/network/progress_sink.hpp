// Where an operation's progress texts go (the clone job's progress reporter, for one).
#pragma once

#include <functional>
#include <string>

namespace morvik::network {

using ProgressSink = std::function<void(const std::string&)>;

}  // namespace morvik::network
