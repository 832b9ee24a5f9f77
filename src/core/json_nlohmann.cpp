// Conversions between our JSON values and nlohmann's.
#include "core/json_nlohmann.hpp"

namespace morvik::json {

Value from_nlohmann(const nlohmann::json&) { return {}; }
Value from_nlohmann(const nlohmann::ordered_json&) { return {}; }
nlohmann::ordered_json to_nlohmann(const Value&) { return nullptr; }

}  // namespace morvik::json
