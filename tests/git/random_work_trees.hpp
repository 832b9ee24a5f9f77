// Random work trees for the property tests of the operations that rewrite the work tree: a few
// places each holding, commit by commit, nothing, a file, an executable, a link, a folder or a
// submodule (one with a submodule of its own), and the user's work on top: files changed and
// untracked, in the repository and inside its checked-out submodules.
//
// More kinds of file (a filtered one, say) join by adding a row to `plain_kinds`.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

// How a place is filled with something other than a submodule; `make` writes it into the work
// tree (the place is free), and the caller stages it.
struct PlainKind {
    const char* name;
    std::function<void(const TempRepo& repo, const std::string& place, std::mt19937& random)> make;
};

inline std::string random_text(std::mt19937& random) {
    return "text " + std::to_string(random() % 1000) + "\n";
}

inline const std::vector<PlainKind>& plain_kinds() {
    static const std::vector<PlainKind> kinds = {
        {"nothing", [](const TempRepo&, const std::string&, std::mt19937&) {}},
        {"file",
         [](const TempRepo& r, const std::string& p, std::mt19937& g) { r.write(p, random_text(g)); }},
        {"executable",
         [](const TempRepo& r, const std::string& p, std::mt19937& g) {
             r.write(p, random_text(g));
             std::filesystem::permissions(r.path() / p, std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
         }},
        {"link",
         [](const TempRepo& r, const std::string& p, std::mt19937&) {
             std::filesystem::create_directories((r.path() / p).parent_path());
             std::filesystem::create_symlink("elsewhere", r.path() / p);
         }},
        {"folder",
         [](const TempRepo& r, const std::string& p, std::mt19937& g) {
             r.write(p + "/file1.txt", random_text(g));  // the submodules' file name, so they meet
             if (g() % 2) r.write(p + "/deep/more.txt", random_text(g));
         }},
    };
    return kinds;
}

// The repositories a place's submodule comes from: "outer", two commits, with "inner" as its
// own submodule at "in".
struct SubmoduleSources {
    TempRepo inner = TempRepo::with_commits(1);
    TempRepo outer = TempRepo::with_commits(1);
    std::vector<std::string> outer_commits;

    SubmoduleSources() {
        outer.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path_text(), "in"});
        outer_commits.push_back(outer.commit_all("inner added"));
        outer.write("file1.txt", "second\n");
        outer_commits.push_back(outer.commit_all("second"));
    }
};

class RandomWorkTree {
public:
    static constexpr const char* places[] = {"a", "d/b"};

    // `commits` random commits on main; HEAD at a random one of them, its submodules checked out
    // (recursively), and the user's work on top.
    RandomWorkTree(const SubmoduleSources& sources, std::mt19937& random, int commits) : random_(random) {
        repo_.write("top.txt", "top\n");
        repo_.commit_all("base");
        for (int i = 0; i < commits; ++i) commits_.push_back(make_commit(sources));
        start_ = random_() % commits_.size();
        repo_.git({"reset", "-q", "--hard", commits_[start_]});
        repo_.git({"clean", "-q", "-ffdx"});
        repo_.git({"-c", "protocol.file.allow=always", "submodule", "update", "-q", "--init", "--recursive"});
        make_work();
    }

    const TempRepo& repo() const { return repo_; }
    const std::vector<std::string>& commits() const { return commits_; }
    // A commit of the history other than HEAD's.
    const std::string& other_commit() const {
        return commits_[(start_ + 1 + random_() % (commits_.size() - 1)) % commits_.size()];
    }
    const std::string& description() const { return description_; }

    // Every file inside the checked-out submodules, nested ones included, with its bytes: the
    // work only the work tree holds.
    std::map<std::string, std::string> submodule_files() const { return submodule_files_in(repo_.path()); }

    // The same in a copy of the repository, at the same places.
    std::map<std::string, std::string> submodule_files_in(const std::filesystem::path& root) const {
        std::map<std::string, std::string> files;
        for (const auto& place : checked_out_) {
            std::error_code error;
            if (!std::filesystem::is_directory(std::filesystem::symlink_status(root / place, error)))
                continue;
            for (auto it = std::filesystem::recursive_directory_iterator(root / place);
                 it != std::filesystem::recursive_directory_iterator(); ++it) {
                if (it->path().filename() == ".git") {
                    it.disable_recursion_pending();
                    continue;
                }
                if (!it->is_symlink() && it->is_regular_file())
                    files[std::filesystem::relative(it->path(), root).string()] = read_file(it->path());
            }
        }
        return files;
    }

private:
    std::string make_commit(const SubmoduleSources& sources) {
        std::string gitmodules;
        for (const char* place : places) {
            repo_.git({"rm", "-rq", "--cached", "--ignore-unmatch", place});
            std::filesystem::remove_all(repo_.path() / place);
            // A submodule half of the time: the kinds are what takes its place.
            const bool submodule = random_() % 2 == 0;
            const std::size_t choice = random_() % plain_kinds().size();
            description_ += std::string{place} + "=";
            if (submodule) {
                const std::string& id = sources.outer_commits[random_() % sources.outer_commits.size()];
                repo_.git({"update-index", "--add", "--cacheinfo", "160000," + id + "," + place});
                gitmodules += "[submodule \"" + std::string{place} + "\"]\n\tpath = " + place +
                              "\n\turl = " + sources.outer.path_text() + "\n";
                description_ += "submodule ";
                continue;
            }
            plain_kinds()[choice].make(repo_, place, random_);
            description_ += std::string{plain_kinds()[choice].name} + " ";
            if (std::filesystem::exists(std::filesystem::symlink_status(repo_.path() / place)))
                repo_.git({"add", place});
        }
        description_ += "| ";
        std::filesystem::remove(repo_.path() / ".gitmodules");
        repo_.git({"rm", "-q", "--cached", "--ignore-unmatch", ".gitmodules"});
        if (!gitmodules.empty()) {
            repo_.write(".gitmodules", gitmodules);
            repo_.git({"add", ".gitmodules"});
        }
        repo_.write("top.txt", random_text(random_));
        repo_.git({"add", "top.txt"});
        repo_.git({"commit", "-q", "--allow-empty", "-m", "commit " + std::to_string(commits_.size())});
        return first_line_of(repo_.git({"rev-parse", "HEAD"}));
    }

    void make_work() {
        for (const char* place : places) {
            const auto folder = repo_.path() / place;
            if (!std::filesystem::exists(folder / ".git")) continue;
            checked_out_.push_back(place);
            const std::string at = place;
            if (random_() % 2) repo_.write(at + "/file1.txt", "edited in the submodule\n");
            if (random_() % 2) repo_.write(at + "/untracked.txt", "untracked in the submodule\n");
            if (random_() % 2) repo_.write(at + "/in/file1.txt", "edited in the nested submodule\n");
            if (random_() % 2) repo_.write(at + "/in/untracked.txt", "untracked in the nested submodule\n");
        }
        if (random_() % 2) repo_.write("top.txt", "changed on top\n");
        if (random_() % 2) repo_.write("untracked.txt", "untracked on top\n");
    }

    static std::string first_line_of(const std::string& text) { return text.substr(0, text.find('\n')); }

    std::mt19937& random_;
    TempRepo repo_ = TempRepo::empty();
    std::vector<std::string> commits_;
    std::size_t start_ = 0;
    std::vector<std::string> checked_out_;
    std::string description_;
};

}  // namespace morvik::test
