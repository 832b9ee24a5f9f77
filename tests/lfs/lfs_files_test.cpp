#include "lfs/lfs_files.hpp"

#include <gtest/gtest.h>

#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_pointer.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

const std::string pointer_a = lfs::format_pointer({std::string(64, 'a'), 10});
const std::string pointer_b = lfs::format_pointer({std::string(64, 'b'), 20});

// HEAD's LFS files with the attributes committed.
lfs::HeadLfsFiles head_files(const TempRepo& repo) {
    auto git_repo = open_or_die(repo.path());
    auto head = lfs::lfs_files_of_head(git_repo.get());
    if (!head) throw std::runtime_error("no LFS files of HEAD");
    return *head;
}

TEST(LfsFilesOfTree, ListsPointerBlobsInPreOrderWithFullPaths) {
    TempRepo repo = TempRepo::empty();
    repo.write(".gitattributes", "*.bin filter=lfs\n");
    repo.write("z.bin", pointer_a);
    repo.write("deep/er/x.bin", pointer_b);
    repo.write("deep/a.bin", pointer_a);
    repo.write("plain.txt", "not a pointer\n");
    const std::string version = "version https://git-lfs.github.com/spec/v1\n";
    const std::string oid_line = "oid sha256:" + std::string(64, 'c') + "\n";
    std::string size_1024 = "size " + std::string(1024 - version.size() - oid_line.size() - 7, '0') + "7\n";
    repo.write("exact.bin", version + oid_line + size_1024);
    repo.write("over.bin", version + oid_line + "size 0" + size_1024.substr(5));
    repo.commit_all("pointers");

    auto head = head_files(repo);
    std::vector<std::string> paths;
    for (const auto& f : *head.files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"deep/a.bin", "deep/er/x.bin", "exact.bin", "z.bin"}));
    EXPECT_EQ(head.files->front().pointer, (lfs::LfsPointer{std::string(64, 'a'), 10}));
    auto blob = repo.git({"rev-parse", "HEAD:deep/a.bin"});
    char text[GIT_OID_HEXSZ + 1];
    EXPECT_EQ(std::string(git_oid_tostr(text, sizeof text, &head.files->front().blob)), blob.substr(0, 40));
}

TEST(LfsFilesOfTree, SharesOneListForOneTree) {
    TempRepo first = TempRepo::empty();
    TempRepo second = TempRepo::empty();
    for (const auto* repo : {&first, &second}) {
        repo->write(".gitattributes", "*.bin filter=lfs\n");
        repo->write("a.bin", pointer_a);
        repo->commit_all("same tree");
    }
    EXPECT_EQ(head_files(first).files.get(), head_files(second).files.get());
}

TEST(IsStub, HoldsOnlyForThisFilesPointerText) {
    TempRepo repo = TempRepo::empty();
    repo.write(".gitattributes", "*.bin filter=lfs\n");
    repo.write("a.bin", pointer_a);
    repo.commit_all("pointer");
    auto head = head_files(repo);
    const auto& file = head.files->front();
    auto path = repo.path() / "a.bin";
    const std::string crlf =
        "version https://git-lfs.github.com/spec/v1\r\noid sha256:" + std::string(64, 'a') +
        "\r\nsize 10\r\n";
    const struct {
        std::string name;
        std::function<void()> make;
        bool stub;
    } cases[] = {
        {"the pointer", [&] { write_file(path, pointer_a); }, true},
        {"another version", [&] { write_file(path, pointer_b); }, false},
        {"the content", [&] { write_file(path, "0123456789"); }, false},
        {"CR LF", [&] { write_file(path, crlf); }, false},
        {"missing", [&] { fs::remove(path); }, false},
        {"a folder", [&] { fs::create_directory(path); }, false},
        {"a link to the pointer",
         [&] {
             write_file(repo.path() / "elsewhere", pointer_a);
             fs::create_symlink("elsewhere", path);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make();
        EXPECT_EQ(lfs::is_stub(head.work_folder, file), c.stub);
    }
}

}  // namespace
}  // namespace morvik::test
