// The configuration document and the context built from it.
#include "shell/app_context.hpp"

#include <gtest/gtest.h>

#include "core/app_config_document.hpp"
#include "core/app_identity.hpp"
#include "shell/front_end_assets.hpp"

namespace morvik::shell {
namespace {

TEST(AppContext, HoldsTheProgramsIdentityAndPackage) {
    const auto context = generate_context();
    EXPECT_EQ(context.config.product_name, "Morvik");
    EXPECT_EQ(context.config.version, "0.2.0");
    EXPECT_EQ(context.config.identifier, "dev.brisvandell.morvik");
    EXPECT_EQ(context.config.identifier, app_identifier);
    EXPECT_FALSE(context.config.app.with_global_shell);
    EXPECT_EQ(context.package.name, "Morvik");
    EXPECT_EQ(context.package.version, "0.2.0");
    EXPECT_EQ(context.package.authors, "Brisvandell");
    EXPECT_EQ(context.package.description, "Morvik \u2014 a desktop Git client");
    EXPECT_EQ(context.package.short_name, "morvik");
    EXPECT_EQ(context.assets, &front_end_assets());
    ASSERT_EQ(context.capabilities.size(), 1u);
    EXPECT_EQ(context.capabilities[0].identifier, "default");
}

TEST(AppContext, HasOneWindowEntryMainThatTheSetupStepOpens) {
    const auto config = generate_context().config;
    ASSERT_EQ(config.app.windows.size(), 1u);
    const WindowConfig* main = find_window(config, "main");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->create);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->width, 1280u);
    EXPECT_EQ(main->height, 800u);
    EXPECT_EQ(main->min_width, 900u);
    EXPECT_EQ(main->min_height, 600u);
    EXPECT_FALSE(main->drag_drop_enabled);
    EXPECT_EQ(main->proxy_url, "http://127.0.0.1:9");
    EXPECT_EQ(
        main->additional_browser_args,
        "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=http://127.0.0.1:9 "
        "--disable-background-networking --disable-component-update --disable-domain-reliability --no-pings");
    EXPECT_FALSE(main->title.has_value());
    EXPECT_EQ(find_window(config, "other"), nullptr);
}

TEST(AppContext, CarriesTheExactContentSecurityPolicy) {
    const auto security = generate_context().config.app.security;
    EXPECT_EQ(
        security.csp,
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
        "font-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
        "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    EXPECT_EQ(security.csp.size(), 242u);
    EXPECT_EQ(security.capabilities, std::vector<std::string>{"default"});
}

TEST(AppConfigDocument, GivesTheBridgeTheIdentifier) {
    EXPECT_EQ(config_identifier().value(), "dev.brisvandell.morvik");
    EXPECT_EQ(app_config_file_name, "morvik.conf.json");
    EXPECT_EQ(config_identifier(R"({"productName": "Morvik"})").error(),
              "morvik.conf.json has no identifier");
    EXPECT_EQ(config_identifier("{").error(), "EOF while parsing an object at line 1 column 1");
}

}  // namespace
}  // namespace morvik::shell
