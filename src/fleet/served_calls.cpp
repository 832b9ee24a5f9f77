// The served-calls file and its journal: one line a call, folded in now and then.
#include "fleet/served_calls.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/append_line.hpp"
#include "core/logging.hpp"
#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"

namespace morvik::fleet {
namespace {

// The journal is folded into the file once it holds this many lines and as many as there are live
// calls, so a call costs an appended line, and a compaction is paid for by as many calls.
constexpr std::size_t least_lines_to_compact = 1000;

std::string journal_line(const std::string& key, std::int64_t expires) {
    const nlohmann::json line{{"key", key}, {"expires", expires}};
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

Status ServedCalls::record(const std::string& key, std::int64_t expires, std::int64_t now) {
    std::lock_guard lock{mutex_};
    load();
    forget_ended(now);
    if (served_.contains(key)) return fail("this call was served already");
    if (served_.size() >= most_open)
        return fail("too many calls of open Grend sessions were served: try again once a session ends");
    served_.emplace(key, expires);
    by_end_.emplace(expires, key);
    append(key, expires);
    return {};
}

void ServedCalls::forget_ended(std::int64_t now) {
    while (!by_end_.empty() && by_end_.begin()->first <= now) {
        auto first = by_end_.begin();
        auto entry = served_.find(first->second);
        if (entry != served_.end() && entry->second == first->first) served_.erase(entry);
        by_end_.erase(first);
    }
}

std::filesystem::path ServedCalls::journal_file() const {
    auto journal = file_;
    journal.replace_extension(".journal");
    return journal;
}

void ServedCalls::load() {
    if (loaded_ || file_.empty()) return;
    loaded_ = true;
    auto keep = [&](const std::string& key, std::int64_t expires) {
        if (served_.try_emplace(key, expires).second) by_end_.emplace(expires, key);
    };
    auto bytes = read_stored_file(file_);
    if (!bytes) log_warn("morvik_lib::fleet", "cannot read '{}': {}", file_.string(), bytes.error());
    if (bytes && *bytes) {
        auto parsed = nlohmann::json::parse(**bytes, nullptr, false);
        const auto* calls = parsed.is_object() && parsed.contains("served") ? &parsed["served"] : nullptr;
        if (calls && calls->is_object()) {
            for (const auto& [key, expires] : calls->items())
                if (expires.is_number_integer()) keep(key, expires.get<std::int64_t>());
        } else {
            log_warn("morvik_lib::fleet", "'{}' is not a list of served calls: starting afresh",
                     file_.string());
        }
    }
    auto journal = read_stored_file(journal_file());
    if (!journal)
        log_warn("morvik_lib::fleet", "cannot read '{}': {}", journal_file().string(), journal.error());
    if (!journal || !*journal) return;
    std::istringstream lines{**journal};
    for (std::string line; std::getline(lines, line);) {
        ++journal_lines_;
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        // A line cut short by a crash names no call that was answered: its reply was never sent.
        if (!parsed.is_object() || !parsed.contains("key") || !parsed.contains("expires")) continue;
        if (parsed["key"].is_string() && parsed["expires"].is_number_integer())
            keep(parsed["key"].get<std::string>(), parsed["expires"].get<std::int64_t>());
    }
}

void ServedCalls::append(const std::string& key, std::int64_t expires) {
    if (file_.empty()) return;
    // On disk before the call runs: a crash right after must still refuse its replay.
    if (auto written = append_line(journal_file(), journal_line(key, expires), AppendSync::ToDisk);
        !written) {
        log_warn("morvik_lib::fleet", "cannot keep the served calls: {}", written.error());
        return;
    }
    if (++journal_lines_ >= least_lines_to_compact && journal_lines_ >= served_.size()) compact();
}

void ServedCalls::compact() {
    nlohmann::json calls = nlohmann::json::object();
    for (const auto& [key, expires] : served_) calls[key] = expires;
    const nlohmann::json document{{"served", calls}};
    const auto text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (auto written = write_atomic(file_, text); !written) {
        log_warn("morvik_lib::fleet", "cannot keep the served calls: {}", written.error());
        return;
    }
    // Only once the file holds every call may the journal go; a crash between the two leaves
    // calls in both, which reads back the same.
    if (auto emptied = write_atomic(journal_file(), ""); !emptied) {
        log_warn("morvik_lib::fleet", "cannot empty '{}': {}", journal_file().string(), emptied.error());
        return;
    }
    journal_lines_ = 0;
}

}  // namespace morvik::fleet
