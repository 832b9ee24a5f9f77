// Generating the ordinary repository: a history imported into a bare source, then cloned.
#include "ordinary_repo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <map>
#include <thread>

#include "import_stream.hpp"
#include "run_quietly.hpp"

namespace morvik::bench {
namespace {

namespace fs = std::filesystem;

// Builds a repository with a long synthetic history once per root folder and returns the path of
// its clone. History draws random commits on main and on the open topics, keeps the text of main's
// files in memory to write each commit from, and sends them through an ImportStream into a bare
// source. That source is cloned and its index refreshed, and a stamp file is written last, so that
// a run cut short is generated again. The commit-graph form is a copy of the finished clone with a
// stamp of its own.
constexpr std::uint64_t target_commits = 85'000;
constexpr std::uint32_t file_count = 5'000;
constexpr std::uint32_t lines_per_file = 30;
constexpr std::uint32_t tag_count = 1'000;
constexpr std::uint64_t tag_every = 84;  // so that the last tag comes before the last commits
constexpr unsigned topic_slots = 8;
// Kept inside .git, where git status does not list it as an untracked file.
const char* const stamp = ".morvik-bench-ready";

// 10 top folders of 10 folders of 50 files, as a project's sources, tests and documents.
std::string file_path(std::uint32_t n) {
    static const char* const tops[] = {"builtin", "compat", "contrib",  "Documentation", "refs",
                                       "t",       "xdiff",  "reftable", "sha1dc",        "lib"};
    // For n = 1234 this takes tops[2], part 24 % 10 = 4 and file 34: contrib/part04/file34.c. n
    // must stay below 5,000, or tops is read past its end.
    return fmt::format("{}/part{:02}/file{:02}.c", tops[n / 500], n / 50 % 10, n % 50);
}

using FileLines = std::vector<std::string>;

std::string text_of(const FileLines& lines) {
    std::string text;
    for (const auto& line : lines) (text += line) += '\n';
    return text;
}

struct Topic {
    std::uint64_t serial = 0;
    std::uint64_t tip = 0;  // 0: not forked from main yet
    std::uint32_t length = 0;
    std::uint32_t target = 0;
    std::map<std::uint32_t, FileLines> changes;  // what its merge brings into main
};

// files_ holds the text at main_tip_. Each commit on main must update both, because later edits
// start from files_ and name main_tip_ as parent.
class History {
public:
    explicit History(ImportStream& stream) : stream_(stream) {
        files_.resize(file_count);
        for (std::uint32_t f = 0; f < file_count; ++f)
            for (std::uint32_t l = 0; l < lines_per_file; ++l)
                files_[f].push_back(
                    fmt::format("line {} of {}: the first text of this line", l, file_path(f)));
        std::vector<FileWrite> all;
        for (std::uint32_t f = 0; f < file_count; ++f) all.push_back({file_path(f), text_of(files_[f])});
        main_tip_ = stream_.commit("refs/heads/main", {}, all, "Initial import", authors[0]);
        // The import is counted here and not through on_main, so it is never tagged.
        count_ = 1;
        for (auto& t : topics_) t = new_topic();
    }

    void generate() {
        // A topic step that completes its topic adds two commits, the step and the merge, so the
        // count can end at 85,001.
        while (count_ < target_commits) {
            if (random_.below(100) < 35)
                commit_on_main();
            else
                commit_on_topic(random_.below(topic_slots));
        }
        // A slot whose topic was just merged and replaced has a zero tip and gets no branch.
        for (unsigned s = 0; s < topic_slots; ++s)
            if (topics_[s].tip)
                stream_.point(fmt::format("refs/heads/topic-{}", topics_[s].serial), topics_[s].tip);
    }

private:
    Topic new_topic() { return Topic{++serial_, 0, 0, 1 + random_.below(8), {}}; }

    // One to three lines changed in one to three files, on top of `base`.
    std::vector<std::pair<std::uint32_t, FileLines>> edits(const std::map<std::uint32_t, FileLines>& base) {
        std::vector<std::pair<std::uint32_t, FileLines>> made;
        for (std::uint32_t e = 0, n = 1 + random_.below(3); e < n; ++e) {
            std::uint32_t f = random_.below(file_count);
            // The topic's own version comes first. A file it has not touched starts from main's
            // present text, even if main has moved since the fork.
            auto known = base.find(f);
            FileLines lines = known != base.end() ? known->second : files_[f];
            lines[random_.below(lines_per_file)] =
                fmt::format("changed by commit {}: {}", count_, random_.below(1u << 30));
            made.emplace_back(f, std::move(lines));
        }
        return made;
    }

    static std::vector<FileWrite> writes_of(const std::vector<std::pair<std::uint32_t, FileLines>>& edits) {
        std::vector<FileWrite> writes;
        for (const auto& [f, lines] : edits) writes.push_back({file_path(f), text_of(lines)});
        return writes;
    }

    // Tags at most one commit per call. With two tags made, the next waits for count_ to reach 3 *
    // 84 = 252; topic commits raise count_ too, so the first main commit at or past 252 gets it.
    void on_main(std::uint64_t mark) {
        main_tip_ = mark;
        // Spread along main whatever the topics' share of the count.
        if (++count_ >= (tags_ + 1) * tag_every && tags_ < tag_count) {
            // The digits of tags_ make the name: 123 gives v1.2.3, and the last, 999, gives
            // v9.9.9.
            stream_.tag(fmt::format("v{}.{}.{}", tags_ / 100, tags_ / 10 % 10, tags_ % 10), main_tip_,
                        authors[tags_ % authors.size()]);
            ++tags_;
        }
    }

    void commit_on_main() {
        auto made = edits({});
        auto mark = stream_.commit("refs/heads/main", {main_tip_}, writes_of(made),
                                   fmt::format("Fix {} in {}", count_, file_path(made.front().first)),
                                   authors[random_.below(authors.size())]);
        // The lines are moved out only after the commit has read them. The front() above is valid
        // because edits makes at least one entry.
        for (auto& [f, lines] : made) files_[f] = std::move(lines);
        on_main(mark);
    }

    // Topics are written under refs/topics/, which a clone leaves behind, as a maintainer deletes
    // a merged branch; the ones still open are published as branches at the end.
    void commit_on_topic(unsigned slot) {
        Topic& t = topics_[slot];
        auto made = edits(t.changes);
        // A topic without a tip forks here, from wherever main stands now.
        t.tip = stream_.commit(fmt::format("refs/topics/slot-{}", slot), {t.tip ? t.tip : main_tip_},
                               writes_of(made), fmt::format("Topic {}: step {}", t.serial, t.length + 1),
                               authors[random_.below(authors.size())]);
        ++count_;
        for (auto& [f, lines] : made) t.changes[f] = std::move(lines);
        // With a target of 1 the first step is merged at once; with 8, the eighth.
        if (++t.length < t.target) return;
        std::vector<FileWrite> brought;
        // The topic's whole text of a file replaces main's, with no merging by line. The commit
        // and files_ get the same lines, which keeps them in step.
        for (auto& [f, lines] : t.changes) {
            files_[f] = lines;
            brought.push_back({file_path(f), text_of(lines)});
        }
        auto mark = stream_.commit("refs/heads/main", {main_tip_, t.tip}, brought,
                                   fmt::format("Merge branch 'topic-{}'", t.serial),
                                   authors[t.serial % authors.size()]);
        on_main(mark);
        // Comes last, since t is the slot itself and the merge still reads its serial, tip and
        // changes.
        t = new_topic();
    }

    // Not owned: the stream must outlive the History and is finished by the caller.
    ImportStream& stream_;
    Random random_;
    std::vector<FileLines> files_;
    std::array<Topic, topic_slots> topics_;
    std::uint64_t main_tip_ = 0, count_ = 0, serial_ = 0;
    std::uint32_t tags_ = 0;
};

void generate_source(const fs::path& source) {
    fs::remove_all(source);
    run_or_throw({"git", "init", "-q", "--bare", "-b", "main", source.string()});
    ImportStream stream{source};
    History history{stream};
    history.generate();
    // The import must be complete before pack-refs runs, or there would be refs still to come.
    stream.finish();
    run_or_throw({"git", "--git-dir=" + source.string(), "pack-refs", "--all"});
}

void refresh_index(const fs::path& work) {
    // Files older than the index, so neither git nor libgit2 sees them as racily clean.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    run_or_throw({"git", "-C", work.string(), "status", "--porcelain"});
}

void mark_ready(const fs::path& folder) {
    std::FILE* f = std::fopen((folder / ".git" / stamp).c_str(), "w");
    if (f) std::fclose(f);
}

}  // namespace

fs::path ensure_ordinary_repo(const fs::path& root, GraphForm graph) {
    fs::create_directories(root);
    fs::path clone = fs::absolute(root / "ordinary-85000");
    if (!fs::exists(clone / ".git" / stamp)) {
        fs::path source = fs::absolute(root / "ordinary-85000-source.git");
        std::fprintf(stderr, "generating %s ...\n", clone.c_str());
        generate_source(source);
        // git clone refuses a folder that exists and is not empty, such as one left by a broken
        // run.
        fs::remove_all(clone);
        // Not a local clone: pack-objects writes the one pack a clone over the network gets.
        run_or_throw({"git", "clone", "-q", "--no-local", source.string(), clone.string()});
        refresh_index(clone);
        mark_ready(clone);
    }
    if (graph == GraphForm::None) return clone;
    fs::path with_graph = fs::absolute(root / "ordinary-85000-graph");
    if (!fs::exists(with_graph / ".git" / stamp)) {
        // If the folder existed, cp would put the copy inside it.
        fs::remove_all(with_graph);
        run_or_throw({"cp", "-a", clone.string(), with_graph.string()});
        // The copy brought the clone's stamp along. Left there, it would make a copy without its
        // commit-graph look ready after a failure.
        fs::remove(with_graph / ".git" / stamp);
        run_or_throw({"git", "-C", with_graph.string(), "commit-graph", "write", "--reachable"});
        // The copied files have new inodes and change times, which no longer match the copied
        // index.
        refresh_index(with_graph);
        mark_ready(with_graph);
    }
    return with_graph;
}

}  // namespace morvik::bench
