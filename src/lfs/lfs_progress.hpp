// LFS progress texts: each thread's one slot for a sink (a running job installs one), the report
// that goes through it, and the wording of byte counts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace morvik::lfs {

using LfsProgressSink = std::function<void(std::string)>;

// Puts the sink into this thread's slot; answers what the slot held before.
std::optional<LfsProgressSink> install_lfs_job_sink(LfsProgressSink sink);

// Puts the sink (or nothing) into this thread's slot, disposing of what it held.
void set_lfs_progress_sink(std::optional<LfsProgressSink> sink);

// Hands the text to this thread's sink; dropped when there is none.
void report_lfs_progress(std::string text);

// The progress callback that network operations hand to transfers.
struct LfsProgressForwarder {
    void operator()(std::string text) const { report_lfs_progress(std::move(text)); }
};

// Installs a sink for a scope and puts back what was there, also when the scope unwinds.
class LfsSinkGuard {
public:
    explicit LfsSinkGuard(LfsProgressSink sink) : previous_(install_lfs_job_sink(std::move(sink))) {}
    ~LfsSinkGuard() { set_lfs_progress_sink(std::move(previous_)); }
    LfsSinkGuard(const LfsSinkGuard&) = delete;
    LfsSinkGuard& operator=(const LfsSinkGuard&) = delete;

private:
    std::optional<LfsProgressSink> previous_;
};

// "1023 bytes", "1 KB", "1.0 MB", "1.5 GB".
std::string byte_size_text(std::uint64_t bytes);

}  // namespace morvik::lfs
