// Moving LFS objects between the local store and a remote's: through the Batch API (at most 100
// objects a batch, one plain download, or upload and verify, per object), or by copying between
// two stores on this machine. Nothing unchecked ever enters a store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lfs/lfs_client.hpp"
#include "lfs/lfs_endpoint.hpp"
#include "lfs/ssh_sign_in.hpp"

namespace morvik::lfs {

struct WantedObject {
    std::string path;  // the LFS file's path in the repository
    std::string oid;
    std::uint64_t size = 0;
};

enum class Direction { Download, Upload };

struct TransferResult {
    std::vector<std::string> not_transferred;  // paths, in the order met
    std::uint64_t transferred = 0;
};

using ProgressCallback = std::function<void(std::string)>;

// The remote form through a fresh LfsClient, the local form by copying.
Result<TransferResult> download_objects(const LfsEndpoint& endpoint, Direction direction,
                                        const std::optional<std::string>& ref,
                                        std::vector<WantedObject> wanted, const std::filesystem::path& store,
                                        const LfsSshContext& context, const ProgressCallback& progress);

// The batches through a client the caller already holds (the push guard's, signed in for upload).
Result<TransferResult> batch_transfer(LfsClient& client, Direction direction,
                                      const std::optional<std::string>& ref, std::vector<WantedObject> wanted,
                                      const std::filesystem::path& store, const LfsSshContext& context,
                                      const ProgressCallback& progress);

}  // namespace morvik::lfs
