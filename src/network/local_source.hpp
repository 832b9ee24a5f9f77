// A remote on this machine, named by a folder or a file:// URL: where it is, and whether its
// history is cut short.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvik::network {

// The folder a local URL names, when it is one; percent-escapes and other hosts are left to libgit2.
std::optional<std::filesystem::path> local_source_folder(const std::string& url);

// Whether the URL names a repository on this machine with a shallow history, which libgit2 can
// neither clone nor fetch from whole: what it copies would lack the commits the source lacks.
bool is_shallow_local_source(const std::string& url);

}  // namespace morvik::network
