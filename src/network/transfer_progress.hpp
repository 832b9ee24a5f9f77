// A clone's transfer progress as texts for the job: one each time the whole percentage of
// received objects changes.
#pragma once

#include <optional>
#include <string>

#include "network/progress_sink.hpp"

namespace morvik::network {

struct TransferProgressState {
    ProgressSink sink;
    std::optional<unsigned int> last_percentage;  // none before the first call
};

// "Receiving objects: {percentage}% ({received}/{total})" when the percentage (rounded down, a
// total of 0 counted as 1) differs from the one last reported, the first call always; else none.
std::optional<std::string> transfer_progress_text(TransferProgressState& state, unsigned int received,
                                                  unsigned int total);

}  // namespace morvik::network
