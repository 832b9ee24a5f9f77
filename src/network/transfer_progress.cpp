// Wording a clone's transfer progress once a whole percentage.
#include "network/transfer_progress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace morvik::network {

std::optional<std::string> transfer_progress_text(TransferProgressState& state, unsigned int received,
                                                  unsigned int total) {
    const auto percentage =
        static_cast<unsigned int>(std::uint64_t{received} * 100 / std::max<std::uint64_t>(total, 1));
    if (state.last_percentage == percentage) return std::nullopt;
    state.last_percentage = percentage;
    return fmt::format("Receiving objects: {}% ({}/{})", percentage, received, total);
}

}  // namespace morvik::network
