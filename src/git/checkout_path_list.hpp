// Exact paths for libgit2's checkout options.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

namespace morvik::git {

// The paths as libgit2's checkout takes them: exact paths, no patterns.
class CheckoutPathList {
public:
    // The texts stay the caller's: they must outlive the checkout.
    explicit CheckoutPathList(const std::vector<std::string>& paths);
    void attach(git_checkout_options& options);

private:
    std::vector<char*> texts_;
};

}  // namespace morvik::git
