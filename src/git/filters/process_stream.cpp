// Streaming one file through a long-running filter.
#include "git/filters/process_stream.hpp"

#include "git/filters/filter_session.hpp"

namespace morvik::git {

ProcessStream::ProcessStream(const std::string& command, const std::filesystem::path& top,
                             FilterDirection direction, const std::string& path) {
    // A session ends a process that is not usable, which includes one whose answer is still
    // unread. So this stream must finish before another opens with the same command and folder.
    if (auto* session = FilterSession::current()) {
        process_ = session->process(command, top);
    } else {
        if (auto started = FilterProcess::start(command, top)) process_ = &own_.emplace(std::move(*started));
    }
    sending_ = process_ && process_->begin(direction, path);
}

void ProcessStream::write(std::string_view piece) {
    if (sending_) sending_ = process_->send(piece);
}

FilterProcess::Answer ProcessStream::finish(const std::function<bool(std::string_view)>& pass_on) {
    if (!sending_) return FilterProcess::Answer::Refused;
    // Cleared first, so a second finish is Refused without touching the process.
    sending_ = false;
    return process_->answer(pass_on);
}

}  // namespace morvik::git
