// JSON text writer.
#include "core/json_writer.hpp"

namespace morvik::json {

std::string write_json(const Value&, Layout) { return "null"; }

std::string float_text(double) { return "0.0"; }

}  // namespace morvik::json
