// The hello line of the bridge.
#include "mcp/hello.hpp"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/unicode_text.hpp"

namespace morvik::mcp {
namespace {

std::optional<std::string> text_from_environment(const char* name) {
    const char* value = std::getenv(name);
    // Null is tested before the first byte is read; a variable set to nothing counts the same as
    // an unset one.
    if (!value || !*value || !is_valid_utf8(value)) return std::nullopt;
    return value;
}

std::optional<std::string> working_folder() {
    // With an error code, a working folder that was deleted gives none instead of an exception.
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    if (error) return std::nullopt;
    return replace_invalid_utf8(folder.native());
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
    // An absent value stays in the line as an explicit null, so all three keys are present in
    // every hello.
    if (!text) return nullptr;
    return *text;
}

}  // namespace

Hello hello_from_environment() {
    return Hello{text_from_environment("AI_AGENT"), working_folder(),
                 text_from_environment("CLAUDE_CODE_SESSION_ID")};
}

// dump escapes a line feed inside a value, for example in a folder name, so the one appended here
// is the only raw one and ends the line.
std::string hello_line(const Hello& hello) {
    nlohmann::ordered_json inner;
    inner["agent"] = text_or_null(hello.agent);
    inner["folder"] = text_or_null(hello.folder);
    inner["session"] = text_or_null(hello.session);
    nlohmann::ordered_json line;
    line["morvik-hello"] = std::move(inner);
    // Replacing keeps a caller's ill-formed text from throwing; the environment's is checked.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace morvik::mcp
