// A git fast-import stream for the generated benchmark repositories: commits one minute apart,
// tags and plain references, fed to git through a buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace morvik::bench {

inline const std::array<const char*, 8> authors = {
    "Ada Lovelace <ada@example.com>",     "Grace Hopper <grace@example.com>",
    "Linus Torvalds <linus@example.org>", "Margaret Hamilton <margaret@example.net>",
    "Dennis Ritchie <dmr@example.com>",   "Barbara Liskov <liskov@example.edu>",
    "Ken Thompson <ken@example.com>",     "Frances Allen <fran@example.org>",
};

// A fixed sequence, so every run generates the same history.
class Random {
public:
    std::uint32_t below(std::uint32_t n) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((state_ >> 33) % n);
    }

private:
    std::uint64_t state_ = 0x5eed;
};

struct FileWrite {
    std::string path;
    std::string content;
};

// Writes a fast-import stream into git, buffered. Throws when git cannot be started or fails.
class ImportStream {
public:
    explicit ImportStream(const std::filesystem::path& repo);
    ~ImportStream();
    ImportStream(const ImportStream&) = delete;
    ImportStream& operator=(const ImportStream&) = delete;

    // A commit on `ref` with these parents (marks) and file writes; answers its mark.
    std::uint64_t commit(const std::string& ref, const std::vector<std::uint64_t>& parents,
                         const std::vector<FileWrite>& files, const std::string& message, const char* author);
    // An annotated tag of the commit.
    void tag(const std::string& name, std::uint64_t mark, const char* tagger);
    void point(const std::string& ref, std::uint64_t mark);
    void finish();

private:
    void flush_when_full();
    void flush();

    std::FILE* pipe_ = nullptr;
    std::string buffer_;
    std::uint64_t next_mark_ = 1;
};

}  // namespace morvik::bench
