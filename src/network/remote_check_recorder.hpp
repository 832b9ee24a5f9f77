// The remote-check recorder of a thread: fetches and pulls tell it what a remote advertised, and
// the recorder a job installs (job_check_recorder) stores the repository's new remote check. One
// slot per thread, so the reports of jobs running side by side never meet.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "network/advertised_refs.hpp"

namespace morvik::network {

using RemoteCheckRecorder = std::function<void(const std::string& remote, const AdvertisedRefs&)>;

// Puts the recorder in this thread's slot; answers what the slot held.
std::optional<RemoteCheckRecorder> install_recorder(RemoteCheckRecorder recorder);
// Puts the value back, dropping what the slot holds.
void restore_recorder(std::optional<RemoteCheckRecorder> recorder);
// Hands the advertisement to this thread's recorder; nothing without one.
void notify_recorder(const std::string& remote, const AdvertisedRefs& advertised);

}  // namespace morvik::network
