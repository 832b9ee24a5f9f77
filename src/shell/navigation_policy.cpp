// The opener rule comes before the filters, so that a link the user means to open outside is
// neither loaded here nor logged as a refusal.
#include "shell/navigation_policy.hpp"

#include <algorithm>
#include <array>

#include "core/url_parts.hpp"

namespace morvik::shell {

namespace {

bool opens_outside(const NavigationRequest& request) {
    static constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
    if (!request.link_click || request.button != 1 || request.meta || request.alt) return false;
    if (request.kind != RequestKind::NewWindow && !request.ctrl && !request.shift) return false;
    return std::ranges::find(schemes, url_scheme(request.address)) != schemes.end();
}

}  // namespace

NavigationDecision decide_navigation(const NavigationRequest& request, const app::WindowFilters& filters) {
    if (opens_outside(request)) return NavigationDecision::OpenOutside;
    if (request.kind == RequestKind::NewWindow)
        return filters.may_open_window(request.address) ? NavigationDecision::Load
                                                        : NavigationDecision::Refuse;
    return filters.may_navigate(request.address) ? NavigationDecision::Load : NavigationDecision::Refuse;
}

}  // namespace morvik::shell
