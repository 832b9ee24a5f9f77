// The bounded reader never waits on a file and never reads past what such a file can be: a FIFO
// without a writer, links to endless devices and a huge sparse file each answer at once.
#include "core/read_bounded_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace morvik {
namespace {

namespace fs = std::filesystem;

TEST(ReadBoundedFile, RefusesWhatIsNotARegularFileOrIsTooLarge) {
    test::TempDir dir;
    const fs::path plain = dir / "plain", fifo = dir / "fifo", zero = dir / "zero", sparse = dir / "sparse";
    {
        std::FILE* f = std::fopen(plain.c_str(), "w");
        std::fputs("abc\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    fs::create_symlink("/dev/urandom", dir / "urandom");
    {
        std::FILE* f = std::fopen(sparse.c_str(), "w");
        std::fclose(f);
    }
    ASSERT_EQ(::truncate(sparse.c_str(), 1ll << 30), 0);  // 1 GiB of nothing, no disk used

    EXPECT_EQ(read_bounded_file(plain, 4).value(), std::optional<std::string>{"abc\n"});
    EXPECT_EQ(read_bounded_file(dir / "missing", 4).value(), std::nullopt);
    const struct {
        fs::path file;
        std::string error;
    } refused[] = {
        {plain, plain.string() + " is larger than 3 bytes"},
        {fifo, fifo.string() + " is not a regular file"},
        {zero, zero.string() + " is not a regular file"},
        {dir / "urandom", (dir / "urandom").string() + " is not a regular file"},
        {sparse, sparse.string() + " is larger than 65536 bytes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file.string());
        const std::uint64_t largest = c.file == plain ? 3 : 65536;
        auto read = read_bounded_file(c.file, largest);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
}

}  // namespace
}  // namespace morvik
