// A small file system of its own, mounted for a test: a disk that fills up, or a second device.
#pragma once

#include <filesystem>

namespace morvik::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `megabytes` at `at` (made as needed); none where mounting is not allowed.
    explicit SmallDisk(const std::filesystem::path& at, int megabytes = 8);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Writes "filler" until the file system refuses, then frees nothing.
    void fill() const;
    // Removes "filler" again.
    void free_filler() const;

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace morvik::test
