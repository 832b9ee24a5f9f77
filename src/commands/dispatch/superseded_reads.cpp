// The running reads under one mutex; stopping only sets their stop state, so nothing waits here.
#include "commands/dispatch/superseded_reads.hpp"

namespace morvik::commands {

SupersededReads::Ticket SupersededReads::begin(const std::string& repository, ReadKind kind,
                                               const std::string& asked) {
    std::lock_guard lock{mutex_};
    // A running read that asks for the same thing is left alone: with "a" and "b" in progress, a
    // new "b" stops only "a". Stopped entries stay listed until their tickets call end.
    for (auto& [number, read] : running_)
        if (read.repository == repository && read.kind == kind && read.asked != asked)
            read.stop.request_stop();
    const std::uint64_t number = ++last_;
    std::stop_source stop;
    // Copies of a stop_source share one stop state, so a request made through this entry also
    // reaches the ticket's holder.
    running_.emplace(number, Running{repository, kind, asked, stop});
    return Ticket{*this, number, stop};
}

void SupersededReads::stop_all(const std::string& repository, ReadKind kind) {
    std::lock_guard lock{mutex_};
    for (auto& [number, read] : running_)
        if (read.repository == repository && read.kind == kind) read.stop.request_stop();
}

void SupersededReads::end(std::uint64_t number) {
    std::lock_guard lock{mutex_};
    running_.erase(number);
}

}  // namespace morvik::commands
