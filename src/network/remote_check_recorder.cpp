// The per-thread recorder slot.
#include "network/remote_check_recorder.hpp"

#include <utility>

namespace morvik::network {
namespace {

thread_local std::optional<RemoteCheckRecorder> recorder_slot;

}  // namespace

// The earlier recorder is moved out, not copied, so the caller must keep it and give it to
// restore_recorder on the same thread, or it is lost.
std::optional<RemoteCheckRecorder> install_recorder(RemoteCheckRecorder recorder) {
    return std::exchange(recorder_slot, std::move(recorder));
}

void restore_recorder(std::optional<RemoteCheckRecorder> recorder) {
    recorder_slot = std::move(recorder);
}

void notify_recorder(const std::string& remote, const AdvertisedRefs& advertised) {
    if (recorder_slot) (*recorder_slot)(remote, advertised);
}

}  // namespace morvik::network
