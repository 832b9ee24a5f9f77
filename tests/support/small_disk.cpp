/*
 * Mounts a size-limited tmpfs for a test and detaches it again on destruction. Check mounted()
 * before fill(): without the mount the folder lies on the ordinary disk, and the filler would grow
 * there.
 */
#include "support/small_disk.hpp"

#include <sys/mount.h>

#include <fstream>
#include <string>

namespace morvik::test {

SmallDisk::SmallDisk(const std::filesystem::path& at, int megabytes) : at_(at) {
    std::filesystem::create_directories(at_);
    const std::string options = "size=" + std::to_string(megabytes) + "m";
    mounted_ = ::mount("morvik-small-disk", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree even while files on it are open.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const {
    std::ofstream out(at_ / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    // Flushing after each block makes a full disk show at once, not later from the stream's
    // buffer.
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
}

void SmallDisk::free_filler() const {
    // With the error_code overload, a missing filler does not throw.
    std::error_code ignored;
    std::filesystem::remove(at_ / "filler", ignored);
}

}  // namespace morvik::test
