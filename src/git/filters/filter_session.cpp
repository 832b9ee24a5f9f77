// One operation's filter processes and prepared results.
#include "git/filters/filter_session.hpp"

namespace morvik::git {
namespace {

thread_local FilterSession* open_session = nullptr;

}  // namespace

FilterSession::FilterSession() : outer_(open_session) {
    shared_ = outer_ ? outer_->shared_ : std::make_shared<Shared>();
    open_session = this;
}

FilterSession::~FilterSession() {
    open_session = outer_;
}

FilterSession* FilterSession::current() {
    return open_session;
}

FilterProcess* FilterSession::process(const std::string& command, const std::filesystem::path& folder) {
    auto key = std::make_pair(command, folder.string());
    auto found = shared_->processes.find(key);
    if (found == shared_->processes.end()) {
        found = shared_->processes.emplace(key, FilterProcess::start(command, folder)).first;
    } else if (!found->second || !found->second->is_usable()) {
        // As git does, a process that broke (it died in the middle of an answer, or spoke out of
        // protocol) is ended and started afresh for the next file, which would otherwise pass
        // through unfiltered; one that could not start is tried again too.
        if (found->second) found->second->end();
        found->second.reset();
        if (auto started = FilterProcess::start(command, folder)) found->second.emplace(std::move(*started));
    }
    auto& process = found->second;
    return process && process->is_usable() ? &*process : nullptr;
}

void FilterSession::keep(const std::string& key, std::string output) {
    shared_->outputs[key] = std::move(output);
}

bool FilterSession::holds_any(const std::string& prefix) const {
    auto found = shared_->outputs.lower_bound(prefix);
    return found != shared_->outputs.end() && found->first.starts_with(prefix);
}

std::optional<std::string> FilterSession::take(const std::string& key) {
    auto found = shared_->outputs.find(key);
    if (found == shared_->outputs.end()) return std::nullopt;
    std::string output = std::move(found->second);
    shared_->outputs.erase(found);
    return output;
}

}  // namespace morvik::git
