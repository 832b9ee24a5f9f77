// The LFS client's HTTP agent.
#include "lfs/http_agent.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "core/waiting_calls.hpp"

namespace morvik::lfs {
namespace {

// Sends LFS requests over one curl handle, following redirects itself so that it can decide for
// each hop which headers and which method go along. send makes the request through send_once and
// may repeat it after a short server-requested wait. Within send_once, each hop resets the handle,
// sets its options anew and lends an Exchange to the curl callbacks, which fill the answer, feed
// the sink or read the upload file. The handle is state shared by all requests of an agent, so
// they must run one at a time.
constexpr const char* user_agent = "morvik/0.2.0 (Git LFS)";
constexpr std::size_t error_body_limit = 65537;
constexpr int max_redirects = 10;
constexpr std::chrono::seconds longest_retry_wait{60};

// What the C callbacks can reach through their user pointer. It lives for one hop and borrows
// everything it points to, the upload descriptor included.
struct Exchange {
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    HttpAnswer* answer = nullptr;
    int upload_fd = -1;
    bool sink_stopped = false;
};

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &status);
    // A redirect's body is reported as taken but dropped, so it reaches neither the sink nor the
    // answer.
    if (is_redirect(status)) return bytes;
    if (exchange->sink && *exchange->sink && is_success(status)) {
        if ((*exchange->sink)({data, bytes})) return bytes;
        exchange->sink_stopped = true;
        // Taking fewer bytes than offered makes curl end the transfer with a write error;
        // sink_stopped lets send_once tell this from a real fault.
        return 0;
    }
    std::string& body = exchange->answer->body;
    bool limited = exchange->sink && *exchange->sink;
    // With 60,000 bytes kept and 16,384 arriving, 5,537 more are appended. The inner min keeps the
    // unsigned subtraction from wrapping.
    if (limited) bytes = std::min(bytes, error_body_limit - std::min(error_body_limit, body.size()));
    body.append(data, bytes);
    // The full count is returned even when the text was cut, or curl would abort and the status
    // would be lost.
    return size * count;
}

std::size_t give_upload(char* into, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    while (true) {
        auto n = ::read(exchange->upload_fd, into, size * count);
        // Returning 0 at the end of the file tells curl the upload has no more data.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
}

// A transfer under way ends at the end of the program rather than hold it.
int stop_when_stopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return is_stopping() ? 1 : 0;
}

// curl keeps only a pointer to the list, so this must live until the transfer has ended; the
// destructor then frees it on each way out of the hop.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

std::optional<std::string> host_of(const std::string& url) {
    CURLU* parts = curl_url();
    std::optional<std::string> host;
    char* text = nullptr;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &text, 0) == CURLUE_OK) {
        host = text;
        char* port = nullptr;
        if (curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            *host += ":" + std::string{port};
        curl_free(port);
    }
    curl_free(text);
    curl_url_cleanup(parts);
    return host;
}

// Seconds, or an HTTP date; a date passed already is no wait.
std::optional<std::chrono::seconds> retry_after(CURL* curl) {
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return std::nullopt;
    const std::string value = header->value;
    // Nine digits fit a long on every platform. A longer number becomes the maximum, which is over
    // send's limit, so no wait follows. An empty value goes on to the date parser, which refuses
    // it.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
        return value.size() > 9 ? std::chrono::seconds::max() : std::chrono::seconds{std::stol(value)};
    const time_t at = curl_getdate(value.c_str(), nullptr);
    if (at < 0) return std::nullopt;
    return std::chrono::seconds{std::max<time_t>(0, at - ::time(nullptr))};
}

bool is_busy(long status) {
    return status == 429 || status == 503;
}

bool http_scheme(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

struct HttpAgent::Handle {
    CURL* curl = nullptr;
};

HttpAgent::HttpAgent() : handle_(std::make_unique<Handle>()) {
    // curl's global set-up must come before the first handle and run once, even when several
    // threads create agents together.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // A null handle is not reported here, since a constructor has no Result; send_once turns it
    // into an error.
    handle_->curl = curl_easy_init();
}

HttpAgent::~HttpAgent() {
    if (handle_->curl) curl_easy_cleanup(handle_->curl);
}

Result<HttpAnswer> HttpAgent::send(const HttpRequest& request) {
    auto answer = send_once(request);
    // The answer is returned at once unless it is busy and names a wait of at most 60 seconds:
    // "60" is waited out, "61" is not.
    if (!answer || !is_busy(answer->status) || !answer->retry_after ||
        *answer->retry_after > longest_retry_wait)
        return answer;
    // An unsuccessful body never reached the sink, and an upload starts again from the file's
    // start: the second request is the first one again. The end of the program does not wait it out.
    if (!wait_unless_stopping(*answer->retry_after)) return fail(std::string{"the transfer was stopped"});
    // This second answer is final, even when the server is still busy.
    return send_once(request);
}

Result<HttpAnswer> HttpAgent::send_once(const HttpRequest& request) {
    CURL* curl = handle_->curl;
    if (!curl) return fail(std::string{"could not start the HTTP client"});
    // Taken from the original address and compared at each hop, so a chain that returns to the
    // first host gets its headers again.
    const auto first_host = host_of(request.url);
    std::string url = request.url;
    std::string method = request.method;
    // Hop 0 is the original request, so ten redirects allow eleven requests; a redirect in answer
    // to the eleventh ends in the error below.
    for (int hop = 0; hop <= max_redirects; ++hop) {
        // The reset also drops the pointers to the previous hop's locals, which no longer exist,
        // and so every option has to be set again.
        curl_easy_reset(curl);  // keeps the connections for reuse
        HttpAnswer answer;
        Exchange exchange{curl, &request.sink, &answer, request.upload_fd};
        HeaderList headers;
        // Headers meant for one host never go to another after a redirect.
        if (host_of(url) == first_host)
            for (const auto& header : request.headers) headers.add(header.name + ": " + header.value);
        for (const auto& header : request.content_headers) headers.add(header.name + ": " + header.value);
        // A name with nothing after the colon removes curl's own header, so no upload pauses for a
        // "100 Continue".
        headers.add("Expect:");
        char error_text[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // job threads share the process
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &take_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
        // Progress must be switched on for curl to call the stop check at all.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &stop_when_stopping);
        if (method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // curl does not copy this body; it stays valid because the request outlives the call.
            // The explicit size lets it contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else if (method == "PUT") {
            // An earlier hop or a first try may have read the file already, so each PUT rewinds
            // it.
            if (::lseek(request.upload_fd, 0, SEEK_SET) < 0)
                return fail(std::string{"could not read the file to send"});
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &give_upload);
            curl_easy_setopt(curl, CURLOPT_READDATA, &exchange);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.upload_size));
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        CURLcode code = curl_easy_perform(curl);
        // Tested before the general error, because a stopped sink shows up as a write error and
        // would get a misleading text.
        if (exchange.sink_stopped || code == CURLE_ABORTED_BY_CALLBACK)
            return fail(std::string{"the transfer was stopped"});
        if (code != CURLE_OK) return fail(std::string{error_text[0] ? error_text : curl_easy_strerror(code)});
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        // The header belongs to the transfer just finished and must be read before the handle is
        // reset.
        if (is_busy(answer.status)) answer.retry_after = retry_after(curl);
        char* location = nullptr;
        // curl is not told to follow redirects; it only resolves the Location value to a full
        // address here. A redirect status without one is returned as an ordinary answer.
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (!is_redirect(answer.status) || !location) return answer;
        // Copied because curl owns the text and may free it when the handle is used again.
        url = location;
        if (!http_scheme(url)) return fail(fmt::format("redirected to {}, which is not http or https", url));
        // After a 303 even a PUT becomes a GET, and so does a POST after 301 or 302. With 307 and
        // 308 the method and body are sent again.
        if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && method == "POST"))
            method = "GET";
    }
    return fail(fmt::format("more than {} redirects", max_redirects));
}

}  // namespace morvik::lfs
