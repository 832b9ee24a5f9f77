// The shell line that appends one line to a text file.
#include "equiv/append_line_command.hpp"

#include <fmt/format.h>

#include "equiv/shell_quote.hpp"

namespace morvik::equiv {

std::string append_line_command(const std::string& line, const std::string& file,
                                bool file_lacks_final_line_feed) {
    return fmt::format("printf '{}%s\\n' {} >> {}", file_lacks_final_line_feed ? "\\n" : "",
                       shell_quote(line), shell_quote(file));
}

bool lacks_final_line_feed(const std::string& text) {
    return !text.empty() && text.back() != '\n';
}

}  // namespace morvik::equiv
