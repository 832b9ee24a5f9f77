// The records of the Git LFS File Locking API: the request bodies the client writes and the
// answers it reads, each lock turned into the program's own Lock at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "lfs/lock_cache.hpp"

namespace morvik::lfs {

struct ListAnswer {
    std::vector<Lock> locks;  // mine left clear: the caller decides it
    std::optional<std::string> next_cursor;
};

struct LockAnswer {
    std::optional<Lock> lock;
    std::optional<std::string> message;
};

struct VerifyAnswer {
    std::vector<Lock> ours;  // mine set
    std::vector<Lock> theirs;
    std::optional<std::string> next_cursor;
};

std::string create_lock_body(const std::string& path, const std::optional<std::string>& ref);
std::string verify_locks_body(const std::optional<std::string>& cursor,
                              const std::optional<std::string>& ref);
std::string delete_lock_body(bool force, const std::optional<std::string>& ref);

// The reader's fault names the record ("struct WireLock", …) where it lies.
Result<ListAnswer> read_list_answer(std::string_view text);
Result<LockAnswer> read_lock_answer(std::string_view text);
Result<VerifyAnswer> read_verify_answer(std::string_view text);

// Every byte but ASCII letters, digits and "-._~" as "%XX".
std::string percent_encode(std::string_view text);

}  // namespace morvik::lfs
