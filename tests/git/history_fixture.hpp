// Histories made with git fast-import, each commit with its own time, author and parents, so that
// the order of a time-sorted walk is fixed: the fixture of the log, context and unique-commit tests.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

struct FixtureCommit {
    std::string name;                  // the fixture's own name for it; also its message
    std::vector<std::string> parents;  // names of earlier commits (or ids), in parent order
    std::int64_t time = 0;             // author and committer time
    std::string author = "Test Author";
    std::string email = "author@example.com";
};

// Imports the commits, in order, into the repository; answers each name's commit id. Each commit
// writes the file {name}.txt. No reference is left behind: point branches at the ids.
inline std::map<std::string, std::string> import_history(const TempRepo& repo,
                                                         const std::vector<FixtureCommit>& commits) {
    std::string stream;
    std::map<std::string, int> marks;
    for (const auto& c : commits) {
        int mark = static_cast<int>(marks.size()) + 1;
        marks[c.name] = mark;
        std::string content = c.name + "\n";
        stream += "reset refs/fixture/import\n";
        stream += "commit refs/fixture/import\nmark :" + std::to_string(mark) + "\n";
        stream += "author " + c.author + " <" + c.email + "> " + std::to_string(c.time) + " +0000\n";
        stream += "committer " + c.author + " <" + c.email + "> " + std::to_string(c.time) + " +0000\n";
        stream += "data " + std::to_string(c.name.size()) + "\n" + c.name + "\n";
        for (std::size_t i = 0; i < c.parents.size(); ++i) {
            auto known = marks.find(c.parents[i]);
            std::string parent = known != marks.end() ? ":" + std::to_string(known->second) : c.parents[i];
            stream += (i == 0 ? "from " : "merge ") + parent + "\n";
        }
        stream +=
            "M 644 inline " + c.name + ".txt\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
    }
    auto marks_file = repo.path() / ".git" / "fixture-marks";
    RunOptions options;
    options.cwd = repo.path();
    options.env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    options.input = stream;
    auto run =
        run_program({"git", "fast-import", "--quiet", "--export-marks=" + marks_file.string()}, options);
    if (run.exit_code != 0) throw std::runtime_error("git fast-import failed: " + run.err);
    repo.git({"update-ref", "-d", "refs/fixture/import"});

    std::map<std::string, std::string> ids;
    std::map<int, std::string> by_mark;
    for (const auto& [name, mark] : marks) by_mark[mark] = name;
    std::string text = read_file(marks_file);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);  // ":N id"
        std::size_t blank = line.find(' ');
        ids[by_mark.at(std::stoi(line.substr(1, blank - 1)))] = line.substr(blank + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return ids;
}

}  // namespace morvik::test
