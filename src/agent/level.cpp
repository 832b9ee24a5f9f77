// The level argument of the access commands.
#include "agent/level.hpp"

namespace morvik::agent {

Result<std::optional<Level>> deserialize_level(const json::Value& value) {
    return json::decode<std::optional<Level>>(value);
}

}  // namespace morvik::agent
