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
    // No automatic gc: it would pack the branches, whose ids are read from their loose files.
    args.insert(args.begin(), {"git", "-C", folder.string(), "-c", "user.name=Bench", "-c",
                               "user.email=bench@example.com", "-c", "gc.auto=0"});
    return run_quietly(args);
}

std::string read_branch_id(const fs::path& folder, const std::string& branch) {
    std::ifstream in(folder / ".git" / "refs" / "heads" / branch);
    std::string id;
    std::getline(in, id);
    return id;
}

// A new repository in `folder` with `files` files of three lines committed on main.
bool commit_files(const fs::path& folder, std::uint64_t files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (git(folder, {"init", "-q", "-b", "main"}) != 0) return false;
    for (std::uint64_t i = 0; i < files; ++i)
        write_text(file_of(folder, i), fmt::format("line one of {}\nline two\nline three\n", i));
    write_text(folder / ".gitignore", ".ready\n");
    // Files older than the index, so neither git nor libgit2 sees them as racily clean.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return git(folder, {"add", "-A"}) == 0 && git(folder, {"commit", "-q", "-m", "files"}) == 0;
}

}  // namespace

fs::path ensure_work_tree(const fs::path& root, WorkTreeShape shape) {
    fs::path folder = root / fmt::format("worktree-{}-{}", shape.files, shape.changes);
    if (fs::exists(folder / ".ready")) return folder;
    if (!commit_files(folder, shape.files)) return {};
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

WideBranch ensure_wide_branch(const fs::path& root, std::uint64_t files, std::uint64_t changed) {
    fs::path folder = fs::absolute(root / fmt::format("wide-branch-{}-{}", files, changed));
    if (!fs::exists(folder / ".ready")) {
        if (!commit_files(folder, files) || git(folder, {"switch", "-q", "-c", "wide"}) != 0) return {};
        for (std::uint64_t c = 0; c < changed; ++c) {
            std::uint64_t i = c * (files / changed);
            write_text(file_of(folder, i), fmt::format("line one of {}\nchanged on wide\n", i));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (git(folder, {"commit", "-q", "-a", "-m", "wide"}) != 0 ||
            git(folder, {"switch", "-q", "main"}) != 0)
            return {};
        // The ids stay with the tree: a reset measured and stopped half-way moves main.
        write_text(folder / ".ready",
                   read_branch_id(folder, "main") + "\n" + read_branch_id(folder, "wide") + "\n");
    }
    WideBranch made{folder, {}, {}};
    std::ifstream ready(folder / ".ready");
    std::getline(ready, made.main_id);
    std::getline(ready, made.wide_id);
    if (made.main_id.size() != 40 || made.wide_id.size() != 40) return {};
    // Every run starts on main at its own commit, with nothing changed.
    if (git(folder, {"switch", "-q", "-f", "main"}) != 0 ||
        git(folder, {"reset", "-q", "--hard", made.main_id}) != 0)
        return {};
    return made;
}

}  // namespace morvik::bench
