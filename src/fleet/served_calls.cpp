#include "fleet/served_calls.hpp"

#include <nlohmann/json.hpp>

#include "core/logging.hpp"
#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"

namespace morvik::fleet {
namespace {

// Bounds the file whatever the callers send: past it the calls whose session ends first go.
constexpr std::size_t most_kept = 10000;

}  // namespace

bool ServedCalls::record(const std::string& key, std::int64_t expires, std::int64_t now) {
    load();
    std::erase_if(served_, [&](const auto& entry) { return entry.second <= now; });
    if (!served_.try_emplace(key, expires).second) return false;
    while (served_.size() > most_kept) {
        auto soonest = served_.begin();
        for (auto it = served_.begin(); it != served_.end(); ++it)
            if (it->second < soonest->second) soonest = it;
        served_.erase(soonest);
    }
    save();
    return true;
}

void ServedCalls::load() {
    if (loaded_ || file_.empty()) return;
    loaded_ = true;
    auto bytes = read_stored_file(file_);
    if (!bytes || !*bytes) {
        if (!bytes) log_warn("morvik_lib::fleet", "cannot read '{}': {}", file_.string(), bytes.error());
        return;
    }
    auto parsed = nlohmann::json::parse(**bytes, nullptr, false);
    const auto* calls = parsed.is_object() ? &parsed["served"] : nullptr;
    if (!calls || !calls->is_object()) {
        log_warn("morvik_lib::fleet", "'{}' is not a list of served calls: starting afresh", file_.string());
        return;
    }
    for (const auto& [key, expires] : calls->items())
        if (expires.is_number_integer()) served_[key] = expires.get<std::int64_t>();
}

void ServedCalls::save() const {
    if (file_.empty()) return;
    nlohmann::ordered_json calls = nlohmann::ordered_json::object();
    for (const auto& [key, expires] : served_) calls[key] = expires;
    const nlohmann::ordered_json document{{"served", calls}};
    if (auto written = write_atomic(file_, document.dump(2) + "\n"); !written)
        log_warn("morvik_lib::fleet", "cannot keep the served calls: {}", written.error());
}

}  // namespace morvik::fleet
