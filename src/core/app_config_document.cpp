// The configuration document. Its policy and browser arguments are exact texts: the policy cuts
// the page off from everything but its own files and the message bridge, the arguments and the
// proxy (the loopback discard port) from the network.
#include "core/app_config_document.hpp"

#include <fmt/format.h>

#include "core/json_reader.hpp"

namespace morvik {

std::string_view app_config_document() {
    return R"({
  "productName": "Morvik",
  "version": "0.2.0",
  "identifier": "dev.brisvandell.morvik",
  "app": {
    "withGlobalShell": false,
    "windows": [
      {
        "label": "main",
        "create": false,
        "url": "index.html",
        "width": 1280,
        "height": 800,
        "minWidth": 900,
        "minHeight": 600,
        "dragDropEnabled": false,
        "proxyUrl": "http://127.0.0.1:9",
        "additionalBrowserArgs": "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=http://127.0.0.1:9 --disable-background-networking --disable-component-update --disable-domain-reliability --no-pings"
      }
    ],
    "security": {
      "csp": "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'",
      "capabilities": ["default"]
    }
  }
}
)";
}

Result<std::string> config_identifier(std::string_view document) {
    auto parsed = json::parse_json(document);
    if (!parsed) return fail(parsed.error());
    const json::Value* identifier = parsed->find("identifier");
    if (!identifier || identifier->kind != json::Kind::String)
        return fail(fmt::format("{} has no identifier", app_config_file_name));
    return identifier->text;
}

}  // namespace morvik
