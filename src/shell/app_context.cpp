// The context is read from the configuration document, so that the shell, the agent bridge and
// the document can never disagree.
#include "shell/app_context.hpp"

#include <stdexcept>

#include "core/app_config_document.hpp"
#include "core/app_identity.hpp"
#include "shell/front_end_assets.hpp"

namespace morvik::shell {

Result<AppConfig> read_app_config(std::string_view document) {
    return json::read_json<AppConfig>(document);
}

const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
    for (const auto& window : config.app.windows)
        if (window.label == label) return &window;
    return nullptr;
}

AppContext context_with_assets(const AssetTable& assets) {
    auto config = read_app_config(app_config_document());
    if (!config) throw std::logic_error("the configuration document does not read: " + config.error());
    AppContext context{std::move(*config),
                       {std::string(product_name), std::string(app_version), "Brisvandell",
                        "Morvik \u2014 a desktop Git client", "morvik"},
                       &assets,
                       {}};
    for (const auto& name : context.config.app.security.capabilities) {
        auto capability = capability_named(name);
        if (!capability) throw std::logic_error("the configuration names an unknown capability: " + name);
        context.capabilities.push_back(std::move(*capability));
    }
    return context;
}

AppContext generate_context() {
    return context_with_assets(front_end_assets());
}

}  // namespace morvik::shell
