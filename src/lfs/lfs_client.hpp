// The client through which every request to a Git LFS server goes: the endpoint, the optional SSH
// sign-in target and its last answer, one HTTP agent; the batch exchange and the error text of an
// unsuccessful answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lfs/batch_records.hpp"
#include "lfs/http_agent.hpp"
#include "lfs/lfs_endpoint.hpp"
#include "lfs/ssh_sign_in.hpp"

namespace morvik::lfs {

struct LfsClient {
    std::string endpoint_url;
    std::optional<SshTarget> ssh;
    std::unique_ptr<HttpAgent> agent;
    std::optional<SignIn> sign_in;
    std::optional<std::string> sign_in_operation;
};

LfsClient new_lfs_client(std::string endpoint_url, std::optional<SshTarget> ssh);

// The sign-in's href when it has one, else the endpoint; without trailing "/".
std::string lfs_base_url(const LfsClient& client);

// The sign-in's headers, in order; none without a sign-in.
HttpHeaders sign_in_headers(const LfsClient& client);

// Keeps a sign-in for the same operation that has not expired; otherwise signs in again. Nothing
// happens for an endpoint without SSH target. The error is the sign-in's own text.
Status ensure_lfs_sign_in(LfsClient& client, const std::string& operation, const LfsSshContext& context);

// "{label} answered {status} {reason}: {message}{hint}", or without ": {message}" when the body
// holds no message; the hint (401 and 403 only) says that the program signs in over SSH only.
std::string lfs_answer_error(const HttpAnswer& answer, const std::string& label, bool hint_wanted);

// One POST to "{base}/objects/batch". Errors: "could not reach the LFS server: {}", the answer
// error of "the LFS server", "the LFS server answered something unreadable ({})".
Result<BatchResponse> batch_exchange(LfsClient& client, const std::string& operation,
                                     const std::optional<std::string>& ref, std::vector<ObjectSpec> objects);

}  // namespace morvik::lfs
