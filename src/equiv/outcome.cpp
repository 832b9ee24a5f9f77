// JSON form of an outcome.
#include "equiv/outcome.hpp"

namespace morvik::equiv {

void to_json(nlohmann::ordered_json& json, const Outcome& outcome) {
    json = nlohmann::ordered_json::object();
    json["message"] = outcome.message;
    json["commands"] = outcome.commands;
}

}  // namespace morvik::equiv
