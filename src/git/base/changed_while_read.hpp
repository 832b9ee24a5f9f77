// Reading again what a changing operation rewrote under the reader: libgit2 refuses a file whose
// size differs between its check and its read ("file changed before we could read it", class
// Filesystem), as the index does when a stage or commit of the same repository replaces it.
#pragma once

#include <chrono>
#include <string_view>
#include <thread>

namespace morvik::git {

// Whether the error text is libgit2's refusal of a file that changed while it was read.
bool is_changed_while_read(std::string_view error);

// How often a read is tried in all: the writer is done within a moment.
inline constexpr int changed_read_attempts = 5;

// Runs the read (answering a Result) until it answers anything but that refusal, at most
// changed_read_attempts times, with a short pause between tries; the last answer stands.
template <class Read>
auto retry_changed_read(Read read) -> decltype(read()) {
    for (int attempt = 1;; ++attempt) {
        auto answer = read();
        if (answer || attempt == changed_read_attempts || !is_changed_while_read(answer.error()))
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds{5 * attempt});
    }
}

}  // namespace morvik::git
