// Claim keys by folder: two spellings of one folder must not run two changing operations at once.
#include "jobs/claim_key.hpp"

#include <filesystem>

namespace morvik::jobs {

std::string claim_key(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    auto resolved = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) return path;
    std::string key = resolved.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

}  // namespace morvik::jobs
