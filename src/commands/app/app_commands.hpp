// Commands that belong to no repository: application information, whole text files, and the
// development-only commands, which in this program only refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::commands {

// The reply of app_info, for the settings screen.
struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
    std::string data_dir;
    bool debug_build = false;
};

constexpr auto json_shape(json::Tag<AppInfo>) {
    using json::field;
    return json::record<AppInfo>(
        "AppInfo", field("name", &AppInfo::name), field("version", &AppInfo::version),
        field("identifier", &AppInfo::identifier), field("data_dir", &AppInfo::data_dir),
        field("debug_build", &AppInfo::debug_build));
}

// The row memory_report would answer; this program never makes one.
struct MemoryRow {
    std::uint32_t pid = 0;
    std::string name;
    std::uint64_t pss_kb = 0;
    std::uint64_t rss_kb = 0;
    std::uint64_t uss_kb = 0;
    std::uint64_t dirty_kb = 0;
};

constexpr auto json_shape(json::Tag<MemoryRow>) {
    using json::field;
    return json::record<MemoryRow>("MemoryRow", field("pid", &MemoryRow::pid),
                                   field("name", &MemoryRow::name), field("pss_kb", &MemoryRow::pss_kb),
                                   field("rss_kb", &MemoryRow::rss_kb), field("uss_kb", &MemoryRow::uss_kb),
                                   field("dirty_kb", &MemoryRow::dirty_kb));
}

// Name, version and identifier, the data folder (found again, created when missing; its error
// texts are the reply), and that this is no development build.
Result<AppInfo> app_info(app::AppHandle& app);

// The most read_text_file answers: 16 MiB, well within what one reply carries.
inline constexpr std::uint64_t largest_text_file = 16 * 1024 * 1024;

// The whole regular file as UTF-8 text, from any folder. Errors: the system's text, "{path} is
// not a regular file" (a device, a FIFO, a socket), "{path} is larger than {largest_text_file}
// bytes: too large to read in one reply", "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::string& path);

// Writes the text with write_atomic; its error texts are the reply. A link is written through to
// the file it names and stays a link; a target that is a folder, FIFO or device is refused
// ("{path} is not a regular file", or the system's text).
Status write_text_file(const std::string& path, const std::string& contents);

// Development-only commands: "{name} is only available in debug builds".
Status reset_app_state(app::AppHandle& app, app::AppState& state);
Result<std::vector<MemoryRow>> memory_report();
Status init_fixture_repos(const std::string& base_path);

}  // namespace morvik::commands
