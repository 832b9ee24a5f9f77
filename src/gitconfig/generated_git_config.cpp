// Reading back the generated files of a scope as one text.
#include "gitconfig/generated_git_config.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "git/opening/generated_config.hpp"
#include "gitconfig/file_bytes.hpp"
#include "gitconfig/scope_files.hpp"

namespace morvik::gitconfig {

std::string generated_git_config(const std::filesystem::path& data_folder,
                                 const std::optional<std::string>& repo_id) {
    std::string stem = "morvik";
    if (repo_id) {
        auto config = git::current_generated_config();
        // `repo_ids` is filled by write_all, so an id shows nothing before a configuration is in
        // use, or when another repository took its folder first. The check comes before the id is
        // turned into a file name.
        if (!config || !config->repo_ids.contains(*repo_id)) return "";
        stem = scope_file_stem(*repo_id);
    }
    auto folder = generated_folder(data_folder);
    std::string preview;
    // The suffix follows the stem after a dot, as in morvik.over.gitconfig. A scope without, say,
    // an ignore file just lacks that part.
    for (const char* suffix : {"gitconfig", "over.gitconfig", "ignore", "attributes"}) {
        auto path = folder / fmt::format("{}.{}", stem, suffix);
        auto content = read_file_bytes(path);
        if (!content) continue;
        preview += fmt::format("# {}\n{}\n\n", path.string(), replace_invalid_utf8(*content));
    }
    return preview;
}

}  // namespace morvik::gitconfig
