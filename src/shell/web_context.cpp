// The scheme is registered secure and CORS-enabled: module scripts need CORS, local storage a
// secure origin. Every response is built from the asset table; nothing is read from disk.
#include "shell/web_context.hpp"

#include <webkit2/webkit2.h>

#include "core/logging.hpp"
#include "shell/asset_origin.hpp"
#include "shell/asset_serving.hpp"
#include "shell/shell_services.hpp"

namespace morvik::shell {

namespace {

// Builds the WebKit context and answers the requests made under the application's own scheme.
// make_web_context sets up storage and proxy first, because the data manager is given to the
// context at construction, then registers serve_request with a borrowed AppContext. Each request
// ends in one of two ways: a response built from an asset, or the error sent by refuse_request.
// The GObjects made on the way are released as soon as another object holds them, so the context
// is the one reference handed to the caller.
void refuse_request(WebKitURISchemeRequest* request, const std::string& text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer context_pointer) {
    // This is the pointer make_web_context registered, read as const again; the handler neither
    // changes nor frees it.
    const auto& context = *static_cast<const AppContext*>(context_pointer);
    const std::string address = webkit_uri_scheme_request_get_uri(request);
    if (!is_app_origin(address)) {
        log_warn(shell_log_target, "refused a request outside the app's origin: {}", address);
        refuse_request(request, "not the app's origin");
        return;
    }
    // The origin was judged on the full address, but the asset is chosen by the path alone.
    auto served = serve_asset(*context.assets, context.config.app.security.csp,
                              webkit_uri_scheme_request_get_path(request));
    if (!served) {
        log_error(shell_log_target, "cannot serve {}: {}", address, served.error());
        refuse_request(request, served.error());
        return;
    }

    const auto size = served->bytes.size();
    // g_bytes_new copies the data, so `served` may go at the end of this function even if WebKit
    // reads the stream later.
    GBytes* bytes = g_bytes_new(served->bytes.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, as the response later does to the stream,
    // so each local one is dropped right after it is passed on.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Without a policy from serve_asset the header is left out altogether rather than sent empty.
    if (served->content_security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    served->content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

WebKitWebsiteDataManager* make_data_manager(const WindowConfig& window,
                                            const std::filesystem::path& data_folder) {
    // With the data folder /data, website data goes to /data/webview and the cache to
    // /data/webview/cache, so removing the first removes both.
    const auto data = (data_folder / "webview").string();
    const auto cache = (data_folder / "webview" / "cache").string();
    auto* manager = static_cast<WebKitWebsiteDataManager*>(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr));
    // Without a configured proxy the manager keeps WebKit's default mode, which follows the
    // system's proxy settings.
    if (window.proxy_url) {
        // No host is exempt: the page's own requests to anywhere, loopback included, reach
        // the discard port and fail.
        WebKitNetworkProxySettings* proxy =
            webkit_network_proxy_settings_new(window.proxy_url->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    return manager;
}

}  // namespace

WebKitWebContext* make_web_context(const AppContext& context, const WindowConfig& window,
                                   const std::filesystem::path& data_folder) {
    WebKitWebsiteDataManager* manager = make_data_manager(window, data_folder);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager, so this one is no longer needed.
    g_object_unref(manager);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string scheme{asset_scheme};
    // The AppContext is passed as a bare pointer with no destroy function, so it is neither copied
    // nor owned, and it must stay at this address while requests can arrive.
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_request,
                                           const_cast<AppContext*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return web_context;
}

}  // namespace morvik::shell
