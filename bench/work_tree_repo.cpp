// Writing the files, committing them with git, then changing a few.
#include "work_tree_repo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

fs::path file_of(const fs::path& folder, std::uint64_t i) {
    return folder / fmt::format("dir{:04}", i / 100) / fmt::format("file{:06}.txt", i);
}

int git(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder.string(), "-c", "user.name=Bench", "-c",
                               "user.email=bench@example.com"});
    return run_quietly(args);
}

}  // namespace

fs::path ensure_work_tree(const fs::path& root, WorkTreeShape shape) {
    fs::path folder = root / fmt::format("worktree-{}-{}", shape.files, shape.changes);
    if (fs::exists(folder / ".ready")) return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (git(folder, {"init", "-q", "-b", "main"}) != 0) return {};
    for (std::uint64_t i = 0; i < shape.files; ++i)
        write_text(file_of(folder, i), fmt::format("line one of {}\nline two\nline three\n", i));
    write_text(folder / ".gitignore", ".ready\n");
    // Files older than the index, so neither git nor libgit2 sees them as racily clean.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (git(folder, {"add", "-A"}) != 0 || git(folder, {"commit", "-q", "-m", "files"}) != 0) return {};
    std::uint64_t modified = shape.changes * 60 / 100;
    for (std::uint64_t c = 0; c < shape.changes; ++c) {
        std::uint64_t i = c * (shape.files / shape.changes);
        if (c < modified)
            write_text(file_of(folder, i), fmt::format("line one of {}\nchanged\n", i));
        else
            write_text(folder / fmt::format("dir{:04}", i / 100) / fmt::format("new{:06}.txt", i), "new\n");
    }
    write_text(folder / ".ready", "");
    return folder;
}

}  // namespace morvik::bench
