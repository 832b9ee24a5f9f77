// JSON values of the engine's records as the tools answer them.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "core/json_nlohmann.hpp"

namespace morvik::agent_tools {

// The record's JSON value, keys in ascending byte order.
template <class T>
nlohmann::json value_of(const T& record) {
    return nlohmann::json(json::to_nlohmann(json::encode(record)));
}

// One element per item, in order.
template <class T>
nlohmann::json list_value(const std::vector<T>& items) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : items) array.push_back(value_of(item));
    return array;
}

}  // namespace morvik::agent_tools
