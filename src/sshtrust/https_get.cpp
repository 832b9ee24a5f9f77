// A blocking HTTPS GET through libcurl with the system's certificate authorities.
#include "sshtrust/https_get.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "core/unicode_text.hpp"

namespace morvik::sshtrust {
namespace {

// Guards test_authority, which requests on several threads may read while a test changes it.
std::mutex test_authority_mutex;
std::optional<std::filesystem::path> test_authority;

// Returns a copy made under the lock, so a request keeps one path throughout even if the setting
// changes meanwhile.
std::optional<std::filesystem::path> current_test_authority() {
    std::lock_guard lock(test_authority_mutex);
    return test_authority;
}

// What one transfer shares between take_body, which fills it, and https_get, which reads it
// afterwards.
struct Body {
    std::string text;
    std::size_t max_bytes = 0;
    bool too_large = false;
};

// libcurl calls this once per piece of the body, possibly many times; returning fewer bytes than
// it was handed makes the transfer fail.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    std::size_t bytes = size * count;
    // Checked before appending, so text never exceeds the limit. With a limit of 10 and 8 bytes
    // held, 2 more fit, but 3 more end the transfer.
    if (body->text.size() + bytes > body->max_bytes) {
        body->too_large = true;
        return 0;  // libcurl ends the transfer
    }
    body->text.append(data, bytes);
    return bytes;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Easy new_easy() {
    static std::once_flag initialised;
    // Global setup must be finished before a handle is made; call_once makes other threads wait
    // for the first one's setup.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return Easy{curl_easy_init(), &curl_easy_cleanup};
}

// libcurl copies the option strings but keeps plain pointers to body and error_text, which is why
// both belong to https_get, whose frame lasts through the transfer.
void set_options(CURL* curl, const HttpsGet& request, Body& body, char* error_text,
                 const std::optional<std::filesystem::path>& authority) {
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // job threads and the blocking pool share the process
    // Without this, a status of 400 or above would count as success and the server's error page
    // would be returned as the answer.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host asked for; a valid chain alone is not
    // enough.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    if (authority) curl_easy_setopt(curl, CURLOPT_CAINFO, authority->c_str());
}

}  // namespace

Result<std::string> https_get(const HttpsGet& request) {
    Easy curl = new_easy();
    if (!curl) return fail("could not start an HTTPS request");
    Body body;
    body.max_bytes = request.max_bytes;
    char error_text[CURL_ERROR_SIZE] = {};
    auto authority = current_test_authority();
    set_options(curl.get(), request, body, error_text, authority);
    CURLcode code = curl_easy_perform(curl.get());
    // Tested before code, because stopping in take_body also makes libcurl report a write error,
    // whose text would hide the real reason.
    if (body.too_large) return fail(fmt::format("the answer is larger than {} bytes", request.max_bytes));
    // libcurl may leave the buffer empty, so the general text for the code stands in.
    if (code != CURLE_OK) return fail(error_text[0] ? error_text : curl_easy_strerror(code));
    // Checked on the whole body, since a character's bytes may be split between two pieces.
    if (!is_valid_utf8(body.text)) return fail("the answer is not valid UTF-8 text");
    return std::move(body.text);
}

// Affects requests that read the setting afterwards; one already past that point keeps its copy.
void use_test_certificate_authority(std::optional<std::filesystem::path> pem_file) {
    std::lock_guard lock(test_authority_mutex);
    test_authority = std::move(pem_file);
}

}  // namespace morvik::sshtrust
