// LFS progress reporting.
#include "lfs/lfs_progress.hpp"

#include <fmt/format.h>

namespace morvik::lfs {
namespace {

// Carries progress texts to the sink installed on the calling thread, and words byte counts. The
// slot is thread_local, so a sink gets only the reports made on the thread that installed it.
thread_local std::optional<LfsProgressSink> slot;

}  // namespace

std::optional<LfsProgressSink> install_lfs_job_sink(LfsProgressSink sink) {
    auto previous = std::move(slot);
    slot = std::move(sink);
    return previous;
}

void set_lfs_progress_sink(std::optional<LfsProgressSink> sink) {
    slot = std::move(sink);
}

void report_lfs_progress(std::string text) {
    if (!slot) return;
    // Borrowed for the call: a sink that reported again would find the slot empty.
    auto sink = std::move(slot);
    // A moved-from optional still counts as filled; the reset is what empties it.
    slot.reset();
    (*sink)(std::move(text));
    // A sink installed during the call stays in place.
    if (!slot) slot = std::move(sink);
}

std::string byte_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (bytes < kb) return fmt::format("{} bytes", bytes);
    // Whole KB are cut, not rounded: 2047 bytes give "1 KB".
    if (bytes < mb) return fmt::format("{} KB", bytes / kb);
    if (bytes < gb) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / mb);
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / gb);
}

}  // namespace morvik::lfs
