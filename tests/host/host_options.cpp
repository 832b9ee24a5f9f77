// Switches are given as "--name value" or "--name=value".
#include "host_options.hpp"

#include <fmt/format.h>

#include <charconv>

namespace morvik::test_host {

namespace {

// Turns the command line into a HostOptions value, or into an error at the first argument it
// cannot accept. The main loop splits each argument into a name and a value, then matches the name
// and converts the value; the list for --dialogs goes through a helper that returns one bool per
// word. Required switches are checked only after the loop, so they may come in any order. A
// repeated switch replaces its earlier value.
Result<std::vector<bool>> parse_confirmations(const std::string& script) {
    std::vector<bool> answers;
    std::size_t start = 0;
    // With <=, the empty word after a trailing comma is still read, so "accept," is refused, as is
    // an empty script. For "accept,closed" start goes 0, 7, 14 and the answers are true, false.
    while (start <= script.size()) {
        auto end = script.find(',', start);
        if (end == std::string::npos) end = script.size();
        auto word = script.substr(start, end - start);
        if (word == "accept")
            answers.push_back(true);
        else if (word == "decline" || word == "closed")
            answers.push_back(false);
        else
            return fail(fmt::format("--dialogs takes accept, decline or closed, not '{}'", word));
        start = end + 1;
    }
    return answers;
}

}  // namespace

Result<HostOptions> parse_host_options(std::span<const std::string> args) {
    HostOptions options;
    bool has_data_dir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only the first '=' splits, so a value may contain more of them; "--token=" yields an
        // empty value, not a missing one.
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            // Advancing i here keeps the loop from reading the value as a switch.
            value = args[++i];
        }
        if (!value) return fail(fmt::format("{} needs a value", name));
        if (name == "--data-dir") {
            options.data_dir = *value;
            has_data_dir = true;
        } else if (name == "--token") {
            options.token = *value;
        } else if (name == "--dialogs") {
            auto answers = parse_confirmations(*value);
            if (!answers) return fail(answers.error());
            options.confirmations = std::move(*answers);
        } else if (name == "--pick-folder") {
            options.picked_folder = *value;
        } else if (name == "--idle-timeout") {
            unsigned seconds = 0;
            auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), seconds);
            // Checking end refuses trailing text such as "5s"; a minus sign, an overflowing number
            // and zero fail as well.
            if (error != std::errc{} || end != value->data() + value->size() || seconds == 0)
                return fail(fmt::format("--idle-timeout takes a number of seconds, not '{}'", *value));
            options.idle_timeout = std::chrono::seconds(seconds);
        } else if (name == "--agent-wait-ms" || name == "--agent-adoption-ms" || name == "--open-wait-ms") {
            unsigned ms = 0;
            auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), ms);
            if (error != std::errc{} || end != value->data() + value->size() || ms == 0)
                return fail(fmt::format("{} takes a number of milliseconds, not '{}'", name, *value));
            // slot refers to the field inside options, so the assignment below sets it; the last
            // arm can only be --open-wait-ms.
            auto& slot = name == "--agent-wait-ms"       ? options.agent_wait
                         : name == "--agent-adoption-ms" ? options.agent_adoption
                                                         : options.open_wait;
            slot = std::chrono::milliseconds(ms);
        } else {
            return fail(fmt::format("unknown switch '{}'", name));
        }
    }
    // Catches both an absent switch and an empty value.
    if (!has_data_dir || options.data_dir.empty()) return fail("--data-dir is required");
    if (options.token.empty()) return fail("--token is required");
    return options;
}

}  // namespace morvik::test_host
