// The fast-import commands, written through popen.
#include "import_stream.hpp"

#include <fmt/format.h>

#include <iterator>
#include <stdexcept>

namespace morvik::bench {
namespace {

// Callers' commits, tags and refs become fast-import commands, collected in buffer_ and handed in
// blocks of about 1 MiB to a git process through a pipe. commit gives out rising marks, which
// callers pass back as parents or as targets of tag and point. finish has to come last: it sends
// the remainder, and its exit status is where a failure inside git shows.
constexpr std::int64_t first_time = 1'500'000'000;

}  // namespace

ImportStream::ImportStream(const std::filesystem::path& repo) {
    std::string command = fmt::format("git --git-dir='{}' fast-import --quiet", repo.string());
    pipe_ = popen(command.c_str(), "w");
    if (!pipe_) throw std::runtime_error("cannot start git fast-import");
}

// If finish has not closed the pipe, commands still in buffer_ are dropped and git's exit status
// is ignored.
ImportStream::~ImportStream() {
    if (pipe_) pclose(pipe_);
}

std::uint64_t ImportStream::commit(const std::string& ref, const std::vector<std::uint64_t>& parents,
                                   const std::vector<FileWrite>& files, const std::string& message,
                                   const char* author) {
    std::uint64_t mark = next_mark_++;
    // Mark 1 gives 1'500'000'060, mark 2 a minute more.
    std::int64_t time = first_time + static_cast<std::int64_t>(mark) * 60;
    fmt::format_to(std::back_inserter(buffer_),
                   "commit {}\nmark :{}\nauthor {} {} +0000\ncommitter {} {} +0000\n", ref, mark, author,
                   time, author, time);
    fmt::format_to(std::back_inserter(buffer_), "data {}\n{}\n", message.size(), message);
    // With no parents, the first commit on a new ref becomes a root.
    for (std::size_t i = 0; i < parents.size(); ++i)
        fmt::format_to(std::back_inserter(buffer_), "{} :{}\n", i == 0 ? "from" : "merge", parents[i]);
    for (const auto& f : files)
        fmt::format_to(std::back_inserter(buffer_), "M 100644 inline {}\ndata {}\n{}\n", f.path,
                       f.content.size(), f.content);
    buffer_ += '\n';
    flush_when_full();
    return mark;
}

void ImportStream::tag(const std::string& name, std::uint64_t mark, const char* tagger) {
    std::string message = "Release " + name;
    // next_mark_ is read but not advanced: a tag made after 3 commits is dated first_time + 240, a
    // minute past the newest.
    fmt::format_to(std::back_inserter(buffer_), "tag {}\nfrom :{}\ntagger {} {} +0000\ndata {}\n{}\n", name,
                   mark, tagger, first_time + static_cast<std::int64_t>(next_mark_) * 60, message.size(),
                   message);
    flush_when_full();
}

void ImportStream::point(const std::string& ref, std::uint64_t mark) {
    fmt::format_to(std::back_inserter(buffer_), "reset {}\nfrom :{}\n\n", ref, mark);
    flush_when_full();
}

void ImportStream::finish() {
    flush();
    int status = pclose(pipe_);
    // Cleared before the throw, so the destructor cannot close the pipe twice.
    pipe_ = nullptr;
    if (status != 0) throw std::runtime_error("git fast-import failed");
}

void ImportStream::flush_when_full() {
    if (buffer_.size() > (1u << 20)) flush();
}

void ImportStream::flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), pipe_) != buffer_.size())
        throw std::runtime_error("cannot write to git fast-import");
    buffer_.clear();
}

}  // namespace morvik::bench
