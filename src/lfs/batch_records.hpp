// The records of the Git LFS Batch API: the request the client writes (pretty JSON) and the
// answer it reads by the strict rules every LFS answer is read by.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "lfs/http_agent.hpp"

namespace morvik::lfs {

struct ObjectSpec {
    std::string oid;
    std::uint64_t size = 0;
};

struct BatchRequest {
    std::string operation;  // "download" or "upload"
    std::optional<std::string> ref;
    std::vector<ObjectSpec> objects;
};

struct Action {
    std::string href;
    HttpHeaders header;  // a name given twice keeps its last value
};

struct ObjectError {
    std::optional<std::uint16_t> code;
    std::optional<std::string> message;
};

struct ObjectResponse {
    std::string oid;
    std::map<std::string, Action> actions;
    std::optional<ObjectError> error;
};

// Indexed by oid; a later entry for the same oid replaces the earlier.
using BatchResponse = std::map<std::string, ObjectResponse>;

std::string batch_request_json(const BatchRequest& request);
std::string object_spec_json(const ObjectSpec& spec);

// The reader's fault names the record ("struct BatchResponse", …) where it lies.
Result<BatchResponse> read_batch_response(std::string_view text);

}  // namespace morvik::lfs
