// Fetching a host's published SSH keys over HTTPS. Blocking: runs on a job's thread or on the
// runtime's blocking pool.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "sshtrust/published_key_list.hpp"

namespace morvik::sshtrust {

// At most 10 seconds and 10 MiB, user agent "morvik/0.2.0 (host keys)". The built-in address is
// read as the metadata document, any other as key lines naming the host. Errors: "only an
// https:// address is used" (before any request), the HTTPS client's texts, and "GitHub's list
// is unreadable ({})".
Result<std::vector<PublishedKeyEntry>> fetch_published_keys(const std::string& address,
                                                            const std::string& host);

}  // namespace morvik::sshtrust
