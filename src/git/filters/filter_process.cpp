// git's long-running filter protocol, the client side.
#include "git/filters/filter_process.hpp"

#include <fmt/format.h>

#include <vector>

namespace morvik::git {
namespace {

// The length digits count themselves, so a full packet announces 65516 + 4 = 65520 bytes.
// read_packet refuses anything longer, and send cuts content to this size.
constexpr std::size_t largest_packet_data = 65516;

// One pkt-line read: none at a flush packet.
struct Packet {
    bool is_flush = false;
    std::string data;
};

std::string packet(std::string_view data) {
    // For "version=2" and its line feed the data is 10 bytes, so the packet starts with "000e"
    // (14). No length is checked here; the data must fit largest_packet_data.
    return fmt::format("{:04x}", data.size() + 4) + std::string(data);
}

std::string text_packet(std::string_view line) {
    return packet(std::string(line) + "\n");
}

// A length of zero, which no data packet can have: even an empty one counts its own four digits
// and reads "0004".
const std::string flush_packet = "0000";

// None stands for a broken stream and for a malformed header alike. Either way the place of the
// next packet is unknown, so nothing more can be read from this child.
std::optional<Packet> read_packet(FilterChild& child) {
    char head[4];
    if (!child.receive(head, 4)) return std::nullopt;
    std::size_t length = 0;
    for (char c : head) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        length = length * 16 + static_cast<std::size_t>(digit);
    }
    if (length == 0) return Packet{.is_flush = true, .data = {}};
    // Lengths 1 to 3 cannot cover the header, and length - 4 would wrap round to a huge size.
    // Length 4 passes as an empty packet, which is not a flush.
    if (length < 4 || length > largest_packet_data + 4) return std::nullopt;
    Packet read;
    read.data.resize(length - 4);
    if (!child.receive(read.data.data(), read.data.size())) return std::nullopt;
    return read;
}

// The text lines up to a flush, each without its line feed; none when the stream breaks.
std::optional<std::vector<std::string>> read_list(FilterChild& child) {
    std::vector<std::string> lines;
    for (;;) {
        auto read = read_packet(child);
        if (!read) return std::nullopt;
        if (read->is_flush) return lines;
        // The line feed is optional, and at most one is removed.
        if (!read->data.empty() && read->data.back() == '\n') read->data.pop_back();
        lines.push_back(std::move(read->data));
    }
}

// The last "status=" of a list; an empty list keeps the status before it.
std::string status_of(const std::vector<std::string>& lines, std::string status) {
    for (const auto& line : lines)
        if (line.starts_with("status=")) status = line.substr(7);
    return status;
}

}  // namespace

std::optional<FilterProcess> FilterProcess::start(const std::string& command,
                                                  const std::filesystem::path& folder) {
    auto child = FilterChild::start(command, folder);
    if (!child) return std::nullopt;
    FilterProcess process{std::move(*child)};
    FilterChild& io = process.child_;
    if (!io.send(text_packet("git-filter-client") + text_packet("version=2") + flush_packet))
        return std::nullopt;
    auto welcome = read_list(io);
    // Further lines in the welcome are ignored, but these two must come first and in this order.
    if (!welcome || welcome->size() < 2 || (*welcome)[0] != "git-filter-server" ||
        (*welcome)[1] != "version=2")
        return std::nullopt;
    if (!io.send(text_packet("capability=clean") + text_packet("capability=smudge") + flush_packet))
        return std::nullopt;
    auto capabilities = read_list(io);
    if (!capabilities) return std::nullopt;
    for (const auto& line : *capabilities) {
        // Unknown capabilities are skipped. A process that announces neither of these is still
        // returned, and can() then answers false for both directions.
        process.clean_ = process.clean_ || line == "capability=clean";
        process.smudge_ = process.smudge_ || line == "capability=smudge";
    }
    return process;
}

bool FilterProcess::can(FilterDirection direction) const {
    return usable_ && (direction == FilterDirection::Clean ? clean_ : smudge_);
}

// Runs begin, send and answer in one go. Content gathered before a failure is dropped, so the
// caller gets the whole result or none.
std::optional<std::string> FilterProcess::filter(FilterDirection direction, const std::string& path,
                                                 std::string_view input) {
    if (!begin(direction, path) || !send(input)) return std::nullopt;
    std::string content;
    if (answer([&](std::string_view piece) {
            content += piece;
            return true;
        }) != Answer::Filtered)
        return std::nullopt;
    return content;
}

bool FilterProcess::begin(FilterDirection direction, const std::string& path) {
    if (!can(direction)) return false;
    // Kept for answer, which must know which capability an "abort" withdraws.
    asked_ = direction;
    usable_ = false;  // until the whole answer has been read
    const char* command = direction == FilterDirection::Clean ? "clean" : "smudge";
    return child_.send(text_packet(fmt::format("command={}", command)) + text_packet("pathname=" + path) +
                       flush_packet);
}

bool FilterProcess::send(std::string_view piece) {
    // A piece of 70000 bytes goes out as packets of 65516 and 4484. An empty piece sends nothing,
    // so it cannot be mistaken for the end of the content.
    for (std::size_t at = 0; at < piece.size(); at += largest_packet_data) {
        const std::string_view data = piece.substr(at, largest_packet_data);
        if (!child_.send(fmt::format("{:04x}", data.size() + 4)) || !child_.send(data)) return false;
    }
    return true;
}

FilterProcess::Answer FilterProcess::answer(const std::function<bool(std::string_view)>& into) {
    auto refuse = [&](const std::string& status) {
        // Only the direction asked for is withdrawn; the process can still serve the other one.
        if (status == "abort") (asked_ == FilterDirection::Clean ? clean_ : smudge_) = false;
    };
    if (!child_.send(flush_packet)) return Answer::Refused;
    auto first = read_list(child_);
    if (!first) return Answer::Refused;
    std::string status = status_of(*first, "");
    if (status != "success") {
        // No content follows a status other than success, so the stream stands at the start of a
        // new request and the process can be used again.
        usable_ = true;
        refuse(status);
        return Answer::Refused;
    }
    for (;;) {
        auto read = read_packet(child_);
        if (!read) return Answer::Failed;
        if (read->is_flush) break;
        // Leaving here keeps usable_ false, because the rest of the answer is unread and would be
        // taken for the reply to the next request.
        if (!into(read->data)) return Answer::Failed;
    }
    auto last = read_list(child_);
    if (!last) return Answer::Failed;
    usable_ = true;
    // An empty closing list leaves "success" standing. A later "status=error" overrides it, and
    // the result is Failed rather than Refused because `into` may already have content.
    status = status_of(*last, status);
    if (status == "success") return Answer::Filtered;
    refuse(status);
    return Answer::Failed;
}

}  // namespace morvik::git
