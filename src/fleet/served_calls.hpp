// The sealed calls this machine served, kept in the data folder so that a call replayed after
// its connection ended, or after a restart, is refused as one replayed on the same connection.
// A call is remembered until its Grend session ends: a replay after that fails the session check
// anyway, so nothing older needs keeping, and the list stays as short as the sessions are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace morvik::fleet {

class ServedCalls {
public:
    ServedCalls() = default;
    explicit ServedCalls(std::filesystem::path file) : file_(std::move(file)) {}

    // Records the call under its key ("{caller} {nonce}") until `expires`; false when it was
    // served already. Calls whose session has ended at `now` are forgotten first. The list is
    // written through write_atomic; a file that cannot be written or read keeps the record in
    // memory (a warning is logged), which still refuses a replay until this program ends.
    bool record(const std::string& key, std::int64_t expires, std::int64_t now);

private:
    void load();
    void save() const;

    std::filesystem::path file_;  // none in tests that keep nothing
    std::map<std::string, std::int64_t> served_;
    bool loaded_ = false;
};

}  // namespace morvik::fleet
