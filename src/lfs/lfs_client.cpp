// The LFS client.
#include "lfs/lfs_client.hpp"

#include <fmt/format.h>

#include "core/json_reader.hpp"
#include "core/unicode_text.hpp"

namespace morvik::lfs {
namespace {

// Sends batch requests to an LFS server and turns unsuccessful answers into error text. For an
// endpoint with an SSH target, ensure_lfs_sign_in has to run first with the same operation: it
// stores the sign-in in the client, from where lfs_base_url and sign_in_headers take address and
// headers. batch_exchange doesn't sign in itself and sends with whatever the client holds.
constexpr const char* lfs_json = "application/vnd.git-lfs+json";
constexpr std::size_t message_limit = 65536;

// A status that isn't listed gives an empty text, which can be formatted like the others.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 507:
            return "Insufficient Storage";
        default:
            return "";
    }
}

// Size and encoding are checked before parsing, so a body over 65536 bytes is never parsed. An
// empty "message" counts as none.
std::optional<std::string> answer_message(const std::string& body) {
    if (body.size() > message_limit || !is_valid_utf8(body)) return std::nullopt;
    auto value = json::parse_json(body);
    if (!value || !value->is_object()) return std::nullopt;
    const json::Value* message = value->find("message");
    if (!message || message->kind != json::Kind::String || message->text.empty()) return std::nullopt;
    return message->text;
}

// A sign-in is tied to its operation: one made for "download" isn't reused for "upload". Without
// an expiry it stays usable as long as the operation is the same; the steady clock keeps changes
// of the system time out of the comparison.
bool sign_in_usable(const LfsClient& client, const std::string& operation) {
    if (!client.sign_in || client.sign_in_operation != operation) return false;
    return !client.sign_in->expires || std::chrono::steady_clock::now() < *client.sign_in->expires;
}

}  // namespace

// The agent is created here, and batch_exchange uses it without a null check. As its only owner,
// the client can be moved but not copied.
LfsClient new_lfs_client(std::string endpoint_url, std::optional<SshTarget> ssh) {
    return LfsClient{std::move(endpoint_url), std::move(ssh), std::make_unique<HttpAgent>(), std::nullopt,
                     std::nullopt};
}

std::string lfs_base_url(const LfsClient& client) {
    std::string base = client.sign_in && client.sign_in->href ? *client.sign_in->href : client.endpoint_url;
    while (base.ends_with('/')) base.pop_back();
    return base;
}

HttpHeaders sign_in_headers(const LfsClient& client) {
    return client.sign_in ? client.sign_in->headers : HttpHeaders{};
}

Status ensure_lfs_sign_in(LfsClient& client, const std::string& operation, const LfsSshContext& context) {
    if (!client.ssh || sign_in_usable(client, operation)) return {};
    auto signed_in = ssh_sign_in(*client.ssh, operation, context);
    // Returns before the client is changed, so an earlier sign-in stays stored after a failure.
    if (!signed_in) return fail(signed_in.error());
    client.sign_in = std::move(*signed_in);
    // Set together with the sign-in, because sign_in_usable trusts the pair to match.
    client.sign_in_operation = operation;
    return {};
}

std::string lfs_answer_error(const HttpAnswer& answer, const std::string& label, bool hint_wanted) {
    std::string hint = hint_wanted && (answer.status == 401 || answer.status == 403)
                           ? " (Morvik signs in to an LFS server over SSH only)"
                           : "";
    auto message = answer_message(answer.body);
    if (message)
        return fmt::format("{} answered {} {}: {}{}", label, answer.status, reason_phrase(answer.status),
                           *message, hint);
    return fmt::format("{} answered {} {}{}", label, answer.status, reason_phrase(answer.status), hint);
}

// Takes the objects by value and moves them into the request. A failed send means that no answer
// came; an answer with an unsuccessful status is reported through lfs_answer_error instead.
Result<BatchResponse> batch_exchange(LfsClient& client, const std::string& operation,
                                     const std::optional<std::string>& ref, std::vector<ObjectSpec> objects) {
    HttpRequest request;
    request.method = "POST";
    request.url = lfs_base_url(client) + "/objects/batch";
    request.headers = sign_in_headers(client);
    request.content_headers = {{"Accept", lfs_json}, {"Content-Type", lfs_json}};
    request.body = batch_request_json(BatchRequest{operation, ref, std::move(objects)});
    auto answer = client.agent->send(request);
    if (!answer) return fail(fmt::format("could not reach the LFS server: {}", answer.error()));
    // The hint about SSH is asked for only without a sign-in, as it would explain nothing to
    // someone already signed in.
    if (!is_success(answer->status))
        return fail(lfs_answer_error(*answer, "the LFS server", !client.sign_in));
    auto response = read_batch_response(answer->body);
    if (!response)
        return fail(fmt::format("the LFS server answered something unreadable ({})", response.error()));
    return response;
}

}  // namespace morvik::lfs
