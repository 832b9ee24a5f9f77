// Views of a source that hides references and of a bundle: a folder of references over objects elsewhere.
#include "network/source_view.hpp"

#include <fmt/format.h>
#include <stdlib.h>

#include <system_error>

#include "core/write_atomic.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "network/bundle_file.hpp"
#include "network/hidden_refs.hpp"
#include "network/local_source.hpp"

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

struct ShownRefs {
    std::string head;         // the HEAD file's text
    std::string packed_refs;  // every shown reference, by its id
    bool hides_any = false;
};

// The id a reference ends at, or none (unborn, broken).
std::optional<std::string> final_id(git_repository* repo, const char* name) {
    git_oid id;
    if (git_reference_name_to_id(&id, repo, name) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return git::oid_text(id);
}

Result<ShownRefs> shown_refs(git_repository* source, const HiddenRefs& hidden) {
    ShownRefs shown;
    git::StrArray names;
    if (int rc = git_reference_list(&names.raw, source); rc < 0) return fail(git::take_git_error(rc).text());
    for (std::size_t i = 0; i < names.raw.count; ++i) {
        const char* name = names.raw.strings[i];
        if (hidden.hides(name)) {
            shown.hides_any = true;
            continue;
        }
        if (auto id = final_id(source, name)) shown.packed_refs += fmt::format("{} {}\n", *id, name);
    }
    // HEAD names its branch when that is shown; otherwise it shows only the commit (git's upload
    // side shows HEAD's id unless HEAD itself is hidden).
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, source, "HEAD") < 0) {
        git_error_clear();
        return shown;
    }
    git::Reference head{raw};
    const char* target = git_reference_symbolic_target(head.get());
    auto id = final_id(source, "HEAD");
    if (target && !hidden.hides(target))
        shown.head = fmt::format("ref: {}\n", target);
    else if (id && !hidden.hides("HEAD"))
        shown.head = *id + "\n";
    return shown;
}

Status write_view(const fs::path& folder, const fs::path& objects, const ShownRefs& shown) {
    std::error_code error;
    fs::create_directories(folder / "refs" / "heads", error);
    if (!error) fs::create_directory_symlink(objects, folder / "objects", error);
    if (error) return fail(error.message());
    const std::string head = shown.head.empty() ? "ref: refs/heads/unborn\n" : shown.head;
    if (auto written = write_atomic(folder / "HEAD", head); !written) return written;
    if (auto written =
            write_atomic(folder / "config", "[core]\n\trepositoryformatversion = 0\n\tbare = true\n");
        !written)
        return written;
    return write_atomic(folder / "packed-refs", shown.packed_refs);
}

// A new view folder inside `parent`.
Result<SourceView> new_view(const fs::path& parent) {
    std::string pattern = (parent / "morvik-source-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return fail(std::generic_category().message(errno));
    return SourceView{fs::path{pattern}};
}

std::string default_branch_name(git_repository* repo) {
    git_config* raw = nullptr;
    std::string name = "master";
    if (git_repository_config_snapshot(&raw, repo) == 0) {
        git::Config config{raw};
        const char* value = nullptr;
        if (git_config_get_string(&value, config.get(), "init.defaultbranch") == 0 && *value) name = value;
    }
    git_error_clear();
    return name;
}

ShownRefs bundle_refs(git_repository* repo, const BundleHeader& header) {
    ShownRefs shown;
    std::optional<std::string> head_id;
    for (const auto& [id, name] : header.refs) {
        if (name == "HEAD")
            head_id = id;
        else
            shown.packed_refs += fmt::format("{} {}\n", id, name);
    }
    if (!head_id) return shown;
    const std::string preferred = "refs/heads/" + default_branch_name(repo);
    std::optional<std::string> guessed;
    for (const auto& [id, name] : header.refs)
        if (id == *head_id && name.starts_with("refs/heads/") && (!guessed || name == preferred))
            guessed = name;
    shown.head = guessed ? fmt::format("ref: {}\n", *guessed) : *head_id + "\n";
    return shown;
}

}  // namespace

SourceView::~SourceView() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

Result<std::optional<SourceView>> view_without_hidden_refs(const std::string& url, const fs::path& parent) {
    auto found = open_local_repository(url);
    if (!found || is_shallow_repository(found->repo.get())) return std::optional<SourceView>{};
    git_repository* source = found->repo.get();
    const HiddenRefs hidden{source, HiddenFrom::Fetches};
    if (hidden.empty()) return std::optional<SourceView>{};
    auto refusal = [&](const std::string& why) {
        return fail(
            fmt::format("cannot show '{}' without its hidden references: {}", found->folder.string(), why));
    };
    auto shown = shown_refs(source, hidden);
    if (!shown) return refusal(shown.error());
    if (!shown->hides_any) return std::optional<SourceView>{};
    auto view = new_view(parent);
    if (!view) return refusal(view.error());
    const fs::path objects = fs::absolute(fs::path{git_repository_commondir(source)} / "objects");
    if (auto written = write_view(view->folder(), objects, *shown); !written) return refusal(written.error());
    return std::optional<SourceView>{std::move(*view)};
}

Result<SourceView> view_of_bundle(git_repository* repo, const fs::path& file) {
    auto header = read_bundle_header(file);
    if (!header) return fail(header.error());
    if (auto taken = take_bundle_pack(repo, file, *header); !taken) return fail(taken.error());
    const fs::path common{git_repository_commondir(repo)};
    auto view = new_view(common);
    if (!view) return fail(fmt::format("cannot make a folder in '{}': {}", common.string(), view.error()));
    if (auto written =
            write_view(view->folder(), fs::absolute(common / "objects"), bundle_refs(repo, *header));
        !written)
        return fail(fmt::format("cannot write '{}': {}", view->folder().string(), written.error()));
    return std::move(*view);
}

}  // namespace morvik::network
