// The log facility on spdlog: one logger whose lines carry the writer's target in place of the
// logger's name, a sink of our own for the rotation rule, and standard output.
#include "core/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/clock.hpp"
#include "core/log_file.hpp"
#include "core/url_password.hpp"

namespace morvik {
namespace {

class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RotatingFileSink(RotatingLogFile file) : file_(std::move(file)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // spdlog's error handler reports this on standard error; the program goes on.
        if (auto written = file_.write({line.data(), line.size()}); !written)
            throw spdlog::spdlog_ex(written.error());
    }
    void flush_() override {}  // every line is written to the file at once

private:
    RotatingLogFile file_;
};

// "ERROR", "WARN", "INFO": the level names in capitals.
class UpperLevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = msg.level == spdlog::level::err    ? "ERROR"
                                : msg.level == spdlog::level::warn ? "WARN"
                                                                   : "INFO";
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<UpperLevelFlag>();
    }
};

class TargetLogger final : public spdlog::logger {
public:
    using spdlog::logger::logger;
    void log_for(std::string_view target, spdlog::level::level_enum level, std::string_view message) {
        spdlog::details::log_msg msg(clock_now(), spdlog::source_loc{}, {target.data(), target.size()}, level,
                                     {message.data(), message.size()});
        log_it_(msg, should_log(level), false);
    }
};

std::atomic<std::shared_ptr<TargetLogger>> active_logger;

std::unique_ptr<spdlog::formatter> line_layout() {
    auto layout = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    layout->add_flag<UpperLevelFlag>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
    return layout;
}

spdlog::level::level_enum spdlog_level(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Info:
            return spdlog::level::info;
    }
    return spdlog::level::info;
}

}  // namespace

Status configure_logging(const std::filesystem::path& folder) {
    auto file = RotatingLogFile::open(folder);
    if (!file) return std::unexpected(file.error());
    auto logger = std::make_shared<TargetLogger>(
        "morvik_lib", spdlog::sinks_init_list{std::make_shared<RotatingFileSink>(std::move(*file)),
                                              std::make_shared<spdlog::sinks::stdout_sink_mt>()});
    logger->set_formatter(line_layout());
    logger->set_level(spdlog::level::info);
    // A line must be out before a panic ends the process.
    logger->flush_on(spdlog::level::trace);
    active_logger.store(std::move(logger));
    return {};
}

bool is_logging_configured() {
    return active_logger.load() != nullptr;
}

void log_line(LogLevel level, std::string_view target, std::string_view message) {
    // A token in an address a line quotes (a remote's, libgit2's error about it) stays out of the log.
    if (auto logger = active_logger.load())
        logger->log_for(target, spdlog_level(level), hide_url_passwords(message));
}

}  // namespace morvik
