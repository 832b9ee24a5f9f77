// The sealed calls this machine served, kept in the data folder so that a call replayed after
// its connection ended, or after a restart, is refused as one replayed on the same connection.
// A call is remembered until its Grend session ends: a replay after that fails the session check
// anyway. A call is never forgotten while its session is open, since its replay would run again:
// when too many open calls are kept, a new call is refused instead.
//
// On disk: `served_calls.json` holds the calls as last compacted, and `served_calls.journal` one
// line per call served since. Each call costs one appended line; now and then the live calls are
// written anew and the journal emptied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/result.hpp"

namespace morvik::fleet {

class ServedCalls {
public:
    // Calls of open sessions kept at most: past it a new call is refused, none is forgotten.
    static constexpr std::size_t most_open = 100000;

    ServedCalls() = default;
    explicit ServedCalls(std::filesystem::path file) : file_(std::move(file)) {}

    // Records the call under its key ("{caller} {nonce}") until `expires`. Errors: "this call was
    // served already"; "too many calls of open Grend sessions were served: try again once a session
    // ends". Calls whose session has ended at `now` are forgotten first. A store that cannot be
    // written or read keeps the record in memory (a warning is logged), which still refuses a
    // replay until this program ends. Safe to call from several threads; takes no fleet lock.
    Status record(const std::string& key, std::int64_t expires, std::int64_t now);

private:
    void load();
    void forget_ended(std::int64_t now);
    void append(const std::string& key, std::int64_t expires);
    void compact();
    std::filesystem::path journal_file() const;

    std::mutex mutex_;
    std::filesystem::path file_;  // none in tests that keep nothing
    std::unordered_map<std::string, std::int64_t> served_;
    std::multimap<std::int64_t, std::string> by_end_;  // the same calls by the end of their session
    std::size_t journal_lines_ = 0;
    bool loaded_ = false;
};

}  // namespace morvik::fleet
