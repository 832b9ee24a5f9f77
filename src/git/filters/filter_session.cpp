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
    if (found == shared_->processes.end())
        found = shared_->processes.emplace(key, FilterProcess::start(command, folder)).first;
    auto& process = found->second;
    return process && process->is_usable() ? &*process : nullptr;
}

void FilterSession::keep(const std::string& key, std::string output) {
    shared_->outputs[key] = std::move(output);
}

std::optional<std::string> FilterSession::take(const std::string& key) {
    auto found = shared_->outputs.find(key);
    if (found == shared_->outputs.end()) return std::nullopt;
    std::string output = std::move(found->second);
    shared_->outputs.erase(found);
    return output;
}

}  // namespace morvik::git
