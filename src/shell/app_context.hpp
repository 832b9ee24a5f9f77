// The application context the window shell runs with: the configuration (identity, the window
// entry "main", the page's security settings), the package information, the embedded front end
// and the permissions of the shell's own commands. Built once before the event loop starts and
// never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "shell/asset_table.hpp"
#include "shell/permissions.hpp"

namespace morvik::shell {

// One entry of the configuration's window list.
struct WindowConfig {
    std::string label;
    bool create = true;  // false: the setup step opens the window itself
    std::string url = "index.html";
    std::uint32_t width = 800;  // inner size in logical pixels
    std::uint32_t height = 600;
    std::optional<std::uint32_t> min_width;
    std::optional<std::uint32_t> min_height;
    bool drag_drop_enabled = true;
    std::optional<std::string> proxy_url;
    std::optional<std::string> additional_browser_args;
    std::optional<std::string> title;
};

struct SecurityConfig {
    std::string csp;
    std::vector<std::string> capabilities;
};

struct AppSettings {
    bool with_global_shell = false;  // no global convenience object of the shell in the page
    std::vector<WindowConfig> windows;
    SecurityConfig security;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    AppSettings app;
};

struct PackageInfo {
    std::string name;
    std::string version;
    std::string authors;
    std::string description;
    std::string short_name;
};

struct AppContext {
    AppConfig config;
    PackageInfo package;
    const AssetTable* assets = nullptr;  // a generated table lives as long as the program
    std::vector<Capability> capabilities;
};

// The program's context: the configuration document, the package information, the embedded
// front end and the capability "default". Throws only when the program's own constants are
// broken (a document that does not read, an unknown capability).
AppContext generate_context();

// The same context serving another asset table (the test page of the window tests).
AppContext context_with_assets(const AssetTable& assets);

// The configuration read from a document's text. Errors: the JSON reader's texts.
Result<AppConfig> read_app_config(std::string_view document);

// The first window entry with this label, or none.
const WindowConfig* find_window(const AppConfig& config, std::string_view label);

constexpr auto json_shape(json::Tag<WindowConfig>) {
    using json::field;
    return json::record<WindowConfig>(
        "WindowConfig", field("label", &WindowConfig::label),
        field("create", &WindowConfig::create).or_default(), field("url", &WindowConfig::url).or_default(),
        field("width", &WindowConfig::width).or_default(),
        field("height", &WindowConfig::height).or_default(), field("minWidth", &WindowConfig::min_width),
        field("minHeight", &WindowConfig::min_height),
        field("dragDropEnabled", &WindowConfig::drag_drop_enabled).or_default(),
        field("proxyUrl", &WindowConfig::proxy_url),
        field("additionalBrowserArgs", &WindowConfig::additional_browser_args),
        field("title", &WindowConfig::title));
}

constexpr auto json_shape(json::Tag<SecurityConfig>) {
    using json::field;
    return json::record<SecurityConfig>("SecurityConfig", field("csp", &SecurityConfig::csp),
                                        field("capabilities", &SecurityConfig::capabilities));
}

constexpr auto json_shape(json::Tag<AppSettings>) {
    using json::field;
    return json::record<AppSettings>(
        "AppSettings", field("withGlobalShell", &AppSettings::with_global_shell).or_default(),
        field("windows", &AppSettings::windows), field("security", &AppSettings::security));
}

constexpr auto json_shape(json::Tag<AppConfig>) {
    using json::field;
    return json::record<AppConfig>(
        "AppConfig", field("productName", &AppConfig::product_name), field("version", &AppConfig::version),
        field("identifier", &AppConfig::identifier), field("app", &AppConfig::app));
}

}  // namespace morvik::shell
