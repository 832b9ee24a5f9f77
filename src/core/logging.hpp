// The diagnostic log every part of the back end writes to: level Info, each line to standard
// output and to the rotating Morvik.log, laid out as
// "[2025-03-07][09:05:31][morvik_lib::commands][INFO] message" in UTC.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <string_view>
#include <utility>

#include "core/result.hpp"

namespace morvik {

enum class LogLevel { Error, Warn, Info };

// Sets the outputs up (again, when called a second time): standard output and Morvik.log in
// `folder`, created with its parents when missing. Until then lines go nowhere, which is what
// the version and bridge modes and most tests want. Errors: those of RotatingLogFile::open.
Status configure_logging(const std::filesystem::path& folder);

bool is_logging_configured();

// One line under `target`, the module path of the writer ("morvik_lib::commands").
void log_line(LogLevel level, std::string_view target, std::string_view message);

template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (is_logging_configured())
        log_line(LogLevel::Error, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (is_logging_configured())
        log_line(LogLevel::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (is_logging_configured())
        log_line(LogLevel::Info, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace morvik
