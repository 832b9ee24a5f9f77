// One generation: every scope's files rewritten, stale files removed, all or nothing.
#include "gitconfig/generated_config_writer.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/private_folder.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "git/opening/repository_folder_key.hpp"
#include "gitconfig/file_bytes.hpp"
#include "gitconfig/git_folders.hpp"
#include "gitconfig/merge_git_settings.hpp"
#include "gitconfig/scope_files.hpp"

namespace morvik::gitconfig {

namespace {

// The generated files as they stood before a generation, to put back when it fails: a library
// change whose generation fails is answered with its error, so nothing of it may stay.
class GeneratedFilesBackup {
public:
    // Reads everything at once, so it must be built before the first file of a generation is
    // written. A folder that doesn't exist yet gives an empty listing, and the backup then holds
    // at most the global file.
    GeneratedFilesBackup(std::filesystem::path folder, std::filesystem::path global_file)
        : folder_(std::move(folder)), global_file_(std::move(global_file)) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) keep(entry.path());
        keep(global_file_);
    }

    // Works in two steps: regular files that the backup doesn't know are removed, then every kept
    // file is written again with its old bytes, whether or not the generation touched it.
    void restore() const {
        std::error_code error;
        // The paths are gathered first because removing files while a directory is being iterated
        // leaves it unspecified what the iterator still returns.
        std::vector<std::filesystem::path> present;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
            present.push_back(entry.path());
        for (const auto& path : present)
            if (!files_.contains(path) && std::filesystem::is_regular_file(path, error))
                std::filesystem::remove(path, error);
        // The global file lies outside `folder_`, so the loop above never meets it; it needs its
        // own removal when there was none before.
        if (!files_.contains(global_file_)) std::filesystem::remove(global_file_, error);
        // Best effort: the generation's own error is the answer either way.
        for (const auto& [path, content] : files_) (void)write_atomic(path, content);
    }

private:
    void keep(const std::filesystem::path& path) {
        std::error_code error;
        // Subfolders and other special entries are neither kept nor, in restore, removed.
        if (!std::filesystem::is_regular_file(path, error)) return;
        if (auto content = read_file_bytes(path)) files_.emplace(path, std::move(*content));
    }

    std::filesystem::path folder_;
    std::filesystem::path global_file_;
    // Old content by path. The same paths tell restore which files were there before.
    std::map<std::filesystem::path, std::string> files_;
};

// The base settings go ahead of the repository's layers, the same place they have in the library
// level's own merge in write_all.
std::vector<GitSettings> with_base(const std::vector<GitSettings>& layers) {
    std::vector<GitSettings> all{base_git_settings()};
    all.insert(all.end(), layers.begin(), layers.end());
    return all;
}

// Every entry of the folder whose name, cut at its first dot, is no scope's stem.
void remove_stale_files(const std::filesystem::path& folder, const std::set<std::string>& stems) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = replace_invalid_utf8(entry.path().filename().string());
        // "ab.over.gitconfig" and "ab.ignore" both give "ab", so one stem covers all files of a
        // scope. For a name without a dot, find returns npos and the whole name is the stem.
        std::string stem = name.substr(0, name.find('.'));
        // The library level's stem is never among `stems`, which holds repositories only, so it is
        // spared by name here.
        if (stem != "morvik" && !stems.contains(stem)) stale.push_back(entry.path());
    }
    for (const auto& path : stale)
        if (std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
}

// Stops at the first error and leaves what it has written so far; putting the old files back is
// the work of write_generated_config.
Result<git::GeneratedConfig> write_all(const std::filesystem::path& data_folder,
                                       const LibrarySettings& library) {
    auto folder = generated_folder(data_folder);
    if (auto made = create_private_folders(folder))
        return fail(fmt::format("could not create {}: {}", folder.string(), made.message()));
    std::error_code error;

    GitSettings library_layers[] = {base_git_settings(), library.git};
    // The library level goes first because its main entries are needed again for the global file
    // below.
    auto library_scope = write_scope_files(folder, "morvik", merge_git_settings(library_layers));
    if (!library_scope) return std::unexpected(library_scope.error());
    auto global = git_folders(data_folder).global;
    // A missing global folder is no error: the file is left out and the generation goes on.
    if (std::filesystem::is_directory(global, error))
        if (auto written = write_config_file(global / ".gitconfig", library_scope->main); !written)
            return std::unexpected(written.error());

    git::GeneratedConfig config;
    // Only the `over` file is handed on. The library's main entries reach libgit2 through the
    // global file, since configure_libgit2 points the Global level at that folder.
    config.library.over = library_scope->files.over;
    std::set<std::string> stems;
    for (const auto& repo : library.repos) {
        auto key = git::repository_folder_key(repo.path);
        // The first repository of a folder wins. A later one with the same key gets no files, and
        // as its id and stem aren't recorded, files left from an earlier generation count as
        // stale.
        if (config.repos.contains(key)) continue;
        auto stem = scope_file_stem(repo.id);
        auto scope = write_scope_files(folder, stem, merge_git_settings(with_base(repo.layers)));
        if (!scope) return std::unexpected(scope.error());
        config.repos.emplace(key, scope->files);
        config.repo_ids.insert(repo.id);
        stems.insert(stem);
    }
    // Runs once every scope is written, as `stems` is complete only then; with a partial set,
    // files of repositories still in the library would be deleted.
    remove_stale_files(folder, stems);
    return config;
}

}  // namespace

Result<git::GeneratedConfig> write_generated_config(const std::filesystem::path& data_folder,
                                                    const LibrarySettings& library) {
    // Taken before write_all changes anything. On success it is dropped unused.
    GeneratedFilesBackup backup(generated_folder(data_folder),
                                git_folders(data_folder).global / ".gitconfig");
    auto config = write_all(data_folder, library);
    if (!config) backup.restore();
    return config;
}

Status apply_git_settings(const std::filesystem::path& data_folder, const LibrarySettings& library) {
    auto config = write_generated_config(data_folder, library);
    if (!config) return std::unexpected(config.error());
    // The swap comes only after all files are written, so a failed generation never replaces the
    // configuration in use.
    git::replace_generated_config(std::move(*config));
    return {};
}

}  // namespace morvik::gitconfig
