// The folder suggested for a clone, computed from texts alone.
#include "git/snapshot/clone_destination.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/unicode_text.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// The components of the path's parent folder; none when the path has no parent. A trailing
// separator names no component of its own.
std::optional<std::vector<fs::path>> parent_components(const std::string& text) {
    std::vector<fs::path> parts;
    for (const auto& part : fs::path(text))
        if (!part.empty()) parts.push_back(part);
    if (parts.empty() || (parts.size() == 1 && parts.front().has_root_directory())) return std::nullopt;
    parts.pop_back();
    return parts;
}

// The folder that all repositories' parents share, when it is more than the root.
std::optional<fs::path> shared_base(const std::vector<std::string>& repo_paths) {
    std::optional<std::vector<fs::path>> common;
    for (const auto& path : repo_paths) {
        auto parts = parent_components(path);
        if (!parts) continue;
        if (!common) {
            common = std::move(parts);
            continue;
        }
        auto [end, unused] = std::mismatch(common->begin(), common->end(), parts->begin(), parts->end());
        common->erase(end, common->end());
    }
    if (!common || common->size() <= 1) return std::nullopt;
    fs::path base;
    for (const auto& part : *common) base /= part;
    return base;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += code_point_at(text, at).length) ++count;
    return count;
}

std::string repository_name(const std::string& url) {
    std::string name = trim(url);
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (auto cut = name.find_last_of("/:\\"); cut != std::string::npos) name.erase(0, cut + 1);
    if (code_point_count(name) > 3 && name.ends_with(".git")) name.resize(name.size() - 4);
    // "." or ".." would put the clone beside or above the base folder instead of inside it.
    if (name.empty() || name == "." || name == "..") return "repository";
    return name;
}

}  // namespace

std::string suggest_clone_destination(const std::string& url, const std::vector<std::string>& repo_paths,
                                      const std::optional<std::string>& home,
                                      const std::string& profile_name) {
    auto base = shared_base(repo_paths);
    if (!base) base = fs::path(home.value_or(".")) / "Repos" / trim(sanitize_name(profile_name));
    return (*base / repository_name(url)).string();
}

std::string sanitize_name(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        auto point = code_point_at(text, at);
        char32_t c = point.value;
        bool keep = is_alphabetic(c) || is_numeric(c) || c == U'-' || c == U'_' || c == U' ' || c == U'.';
        // An ill-formed sequence reads as U+FFFD, which is neither letter nor number.
        if (keep)
            out.append(text, at, point.length);
        else
            out.push_back('-');
        at += point.length;
    }
    return out;
}

}  // namespace morvik::git
