/*
 * Points libgit2's checkout options at the caller's path strings; the options borrow this object's
 * pointer array, so it too must outlive the checkout.
 */
#include "git/checkout_path_list.hpp"

namespace morvik::git {

CheckoutPathList::CheckoutPathList(const std::vector<std::string>& paths) {
    texts_.reserve(paths.size());
    for (const auto& path : paths) texts_.push_back(const_cast<char*>(path.c_str()));
}

void CheckoutPathList::attach(git_checkout_options& options) {
    // libgit2 takes an empty path list as every path, so nothing is restricted then.
    if (texts_.empty()) return;
    options.paths.strings = texts_.data();
    options.paths.count = texts_.size();
    options.checkout_strategy |= GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
}

}  // namespace morvik::git
