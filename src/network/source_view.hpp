// A repository on this machine that hides references from fetches, as git's upload side shows it:
// a folder with the references it shows alone, whose objects are the source's own (the folder
// links to them). libgit2's local transport is given the view in place of the source, so that what
// it lists, follows and fetches is what git would fetch.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/result.hpp"

namespace morvik::network {

class SourceView {
public:
    explicit SourceView(std::filesystem::path folder) : folder_(std::move(folder)) {}
    SourceView(SourceView&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
    SourceView& operator=(SourceView&& other) noexcept {
        std::swap(folder_, other.folder_);
        return *this;
    }
    SourceView(const SourceView&) = delete;
    // Removes the folder.
    ~SourceView();
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The view of the repository the local address names, made in a new folder inside `parent` (the
// fetching repository's git folder), when that repository hides a reference it has; none when it
// hides none, or the address names no repository on this machine, or one with a cut history
// (which is refused as it is). Errors: "cannot show '{source}' without its hidden references:
// {why}".
Result<std::optional<SourceView>> view_without_hidden_refs(const std::string& url,
                                                           const std::filesystem::path& parent);

// The view of a bundle file (bundle_file.hpp) for `repo`, which fetches or clones from it: the
// bundle's pack taken into the repository's objects first, the view made in its git folder with
// the bundle's references and the repository's own objects. HEAD names the branch git's clone
// would guess for it (the default branch's name when it is at HEAD's commit, else the first such
// branch). Errors: those of read_bundle_header and take_bundle_pack.
Result<SourceView> view_of_bundle(git_repository* repo, const std::filesystem::path& file);

}  // namespace morvik::network
