// The filter processes and prepared results of one operation on this thread: a long-running
// filter is started once per operation, as git starts it once per command, and what a check ran
// before the first write is not run again when the file is written.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "git/filters/filter_process.hpp"

namespace morvik::git {

class FilterSession {
public:
    // Opens a session on this thread, or joins the one already open (an operation inside another).
    FilterSession();
    ~FilterSession();
    FilterSession(const FilterSession&) = delete;
    FilterSession& operator=(const FilterSession&) = delete;

    // The session open on this thread, or none.
    static FilterSession* current();

    // The process of this command, started at its first use; none when it could not start. A
    // broken process is ended, and another started in its place at the next use.
    FilterProcess* process(const std::string& command, const std::filesystem::path& folder);

    // Output held for a later write of the same content at the same path.
    void keep(const std::string& key, std::string output);
    bool holds(const std::string& key) const { return shared_->outputs.contains(key); }
    // Whether any output is held under a key that begins with `prefix`.
    bool holds_any(const std::string& prefix) const;
    std::optional<std::string> take(const std::string& key);

private:
    struct Shared {
        std::map<std::pair<std::string, std::string>, std::optional<FilterProcess>> processes;
        std::map<std::string, std::string> outputs;
    };
    std::shared_ptr<Shared> shared_;
    FilterSession* outer_ = nullptr;
};

}  // namespace morvik::git
