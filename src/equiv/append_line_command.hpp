// The shell line that appends one line to a text file, as the ignore patterns are added.
#pragma once

#include <string>

namespace morvik::equiv {

// "printf '%s\n' {line} >> {file}"; when the file's last line has no line feed, the format
// starts with one ("printf '\n%s\n' ..."), so the line is not glued to the last one.
std::string append_line_command(const std::string& line, const std::string& file,
                                bool file_lacks_final_line_feed);

// Whether appending to the text must start a new line first: it is not empty and its last
// character is not a line feed.
bool lacks_final_line_feed(const std::string& text);

}  // namespace morvik::equiv
