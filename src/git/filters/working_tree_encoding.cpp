// Converting between a work tree encoding and UTF-8 as git 2.39 does (convert.c, utf8.c).
#include "git/filters/working_tree_encoding.hpp"

#include <fmt/format.h>
#include <git2/sys/filter.h>
#include <iconv.h>
#include <strings.h>

#include <cerrno>

#include "git/filters/filter_hooks.hpp"

namespace morvik::git {
namespace {

// The filter runs after a driver's clean and before line endings going in, the other way out.
constexpr int encoding_priority = 150;

// Leaves in `rest` what follows "utf" and one optional hyphen: "UTF-16LE" and "utf16le" both give
// "16LE". `rest` is untouched when the answer is false.
bool is_utf(std::string_view name, std::string_view& rest) {
    if (name.size() < 3 || ::strncasecmp(name.data(), "utf", 3) != 0) return false;
    rest = name.substr(3);
    if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
    return true;
}

// git's same_utf_encoding: "UTF-16", "utf16" and "Utf-16" are one.
bool same_utf(std::string_view a, std::string_view b) {
    std::string_view rest_a, rest_b;
    // The sizes are compared first, so "16" does not pass for the start of "16LE".
    return is_utf(a, rest_a) && is_utf(b, rest_b) && rest_a.size() == rest_b.size() &&
           ::strncasecmp(rest_a.data(), rest_b.data(), rest_a.size()) == 0;
}

bool is_utf8(std::string_view name) {
    return same_utf("UTF-8", name);
}

bool starts_with(std::string_view data, std::string_view bom) {
    // substr stops at the end of the data, so data shorter than the mark compares unequal.
    return data.substr(0, bom.size()) == bom;
}

constexpr std::string_view utf16_be_bom{"\xFE\xFF", 2};
constexpr std::string_view utf16_le_bom{"\xFF\xFE", 2};
// The lengths are given because the zero bytes would otherwise end the string early.
constexpr std::string_view utf32_be_bom{"\0\0\xFE\xFF", 4};
constexpr std::string_view utf32_le_bom{"\xFF\xFE\0\0", 4};

// Also true for a little-endian UTF-32 mark, which begins with the same FF FE. The callers
// therefore pair this test with the encoding's name.
bool has_utf16_bom(std::string_view data) {
    return starts_with(data, utf16_be_bom) || starts_with(data, utf16_le_bom);
}

bool has_utf32_bom(std::string_view data) {
    return starts_with(data, utf32_be_bom) || starts_with(data, utf32_le_bom);
}

// These names already state the byte order. "UTF-16LE-BOM" is neither one of them nor plain
// "UTF-16", so it passes both this check and misses_required_bom.
bool has_prohibited_bom(std::string_view encoding, std::string_view data) {
    return ((same_utf("UTF-16BE", encoding) || same_utf("UTF-16LE", encoding)) && has_utf16_bom(data)) ||
           ((same_utf("UTF-32BE", encoding) || same_utf("UTF-32LE", encoding)) && has_utf32_bom(data));
}

bool misses_required_bom(std::string_view encoding, std::string_view data) {
    return (same_utf(encoding, "UTF-16") && !has_utf16_bom(data)) ||
           (same_utf(encoding, "UTF-32") && !has_utf32_bom(data));
}

// Some iconv builds know only the official spellings.
std::string fallback_name(const std::string& name) {
    if (is_utf8(name)) return "UTF-8";
    if (::strcasecmp(name.c_str(), "latin-1") == 0) return "ISO-8859-1";
    return name;
}

// Closes the conversion on every way out of reencoded. The failed value is skipped, so `raw` can
// be replaced by a second iconv_open after the first fails.
struct IconvHandle {
    iconv_t raw;
    ~IconvHandle() {
        if (raw != reinterpret_cast<iconv_t>(-1)) ::iconv_close(raw);
    }
};

// git's reencode_string_len: the whole input or nothing, and the UTF-16LE-BOM git knows.
std::optional<std::string> reencoded(std::string_view input, std::string to, std::string from) {
    std::string_view bom;
    // iconv is not asked for git's own name. Reading goes through "UTF-16"; writing uses
    // "UTF-16LE", with the mark put in front here.
    if (same_utf("UTF-16LE-BOM", from)) from = "UTF-16";
    if (same_utf("UTF-16LE-BOM", to)) {
        bom = utf16_le_bom;
        to = "UTF-16LE";
    }
    IconvHandle conversion{::iconv_open(to.c_str(), from.c_str())};
    if (conversion.raw == reinterpret_cast<iconv_t>(-1))
        conversion.raw = ::iconv_open(fallback_name(to).c_str(), fallback_name(from).c_str());
    if (conversion.raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output(bom);
    output.resize(bom.size() + input.size() + 32);
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    std::size_t written = bom.size();
    for (;;) {
        // Worked out anew each round, because the resize below may move the buffer.
        char* out = output.data() + written;
        std::size_t out_left = output.size() - written;
        const std::size_t done = ::iconv(conversion.raw, &in, &in_left, &out, &out_left);
        written = output.size() - out_left;
        if (done != static_cast<std::size_t>(-1)) break;
        // E2BIG only means the output is full; iconv has moved `in` and `in_left` on, so the next
        // round continues from there. Another error, such as an invalid or cut-off sequence,
        // rejects the whole input.
        if (errno != E2BIG) return std::nullopt;
        // 100 ASCII bytes to UTF-16LE start with 132 bytes of room, which hold 66 characters. With
        // 34 left the buffer grows to 132 + 68 + 32 = 232, enough for the 200 needed.
        output.resize(written + in_left * 2 + 32);
    }
    output.resize(written);
    return output;
}

// The attribute's encoding, when it asks for a conversion. Error: git's for true or false.
Result<std::optional<std::string>> encoding_of(const char* value) {
    switch (git_attr_value(value)) {
        case GIT_ATTR_VALUE_TRUE:
        case GIT_ATTR_VALUE_FALSE:
            return fail("true/false are no valid working-tree-encodings");
        case GIT_ATTR_VALUE_STRING:
            // UTF-8 in any spelling is what git stores already, so there is nothing to convert.
            if (*value == '\0' || is_utf8(value)) return std::optional<std::string>();
            return std::optional<std::string>(value);
        default:
            return std::optional<std::string>();
    }
}

// Decides for one file whether the filter runs. The encoding's name goes into the payload, which
// the stream borrows and cleanup deletes; a file passed through gets no payload.
int check(git_filter*, void** payload, const git_filter_source*, const char** values) {
    return guarded([&] {
        auto encoding = encoding_of(values ? values[0] : nullptr);
        if (!encoding) {
            git_error_set_str(GIT_ERROR_FILTER, encoding.error().c_str());
            return -1;
        }
        if (!*encoding) return static_cast<int>(GIT_PASSTHROUGH);
        *payload = new std::string(std::move(**encoding));
        return 0;
    });
}

void cleanup(git_filter*, void* payload) {
    delete static_cast<std::string*>(payload);
}

// Collects the whole file before converting, since a refusal must come before anything reaches
// `next`. `next`, `source` and `encoding` are borrowed and must outlive the stream.
struct EncodingStream {
    git_writestream parent;  // first, so libgit2's pointer is this stream's
    git_writestream* next;
    const git_filter_source* source;
    const std::string* encoding;
    std::string input;
};

int stream_write(git_writestream* stream, const char* buffer, size_t length) {
    return guarded([&] {
        reinterpret_cast<EncodingStream*>(stream)->input.append(buffer, length);
        return 0;
    });
}

// The converted content; the input as it is where git keeps it so. Error: a file git refuses.
Result<std::string> converted(const EncodingStream& self) {
    // Comes before the check for marks: an empty file has none and would be refused as "UTF-16".
    if (self.input.empty()) return std::string();
    // Going out, content that cannot be converted is written unchanged instead of failing the
    // checkout.
    if (git_filter_source_mode(self.source) == GIT_FILTER_TO_WORKTREE)
        return encoded_for_work_tree(*self.encoding, self.input).value_or(self.input);
    auto output = encoded_for_git(git_filter_source_path(self.source), *self.encoding, self.input);
    if (!output && is_read_by_a_diff(self.source)) return self.input;
    // libgit2 1.5.1 aborts when a diff reads a file whose filtered content is empty (a lone BOM).
    if (output && output->empty() && is_read_by_a_diff(self.source)) return self.input;
    return output;
}

int stream_close(git_writestream* stream) {
    auto& self = *reinterpret_cast<EncodingStream*>(stream);
    return guarded([&] {
        auto output = converted(self);
        if (!output) {
            // Closed even though nothing was written to it. The error is set afterwards, so that
            // nothing the close reports can replace it.
            self.next->close(self.next);
            git_error_set_str(GIT_ERROR_FILTER, output.error().c_str());
            return -1;
        }
        // Empty output skips the write, but the next stream must still be closed to finish its
        // work.
        if (!output->empty())
            if (int rc = self.next->write(self.next, output->data(), output->size()); rc < 0) return rc;
        return self.next->close(self.next);
    });
}

void stream_free(git_writestream* stream) {
    // Frees this stream alone; `next` is left to its owner.
    delete reinterpret_cast<EncodingStream*>(stream);
}

int stream(git_writestream** out, git_filter*, void** payload, const git_filter_source* source,
           git_writestream* next) {
    return guarded([&] {
        auto* made = new EncodingStream{{}, next, source, static_cast<const std::string*>(*payload), {}};
        made->parent.write = stream_write;
        made->parent.close = stream_close;
        made->parent.free = stream_free;
        *out = &made->parent;
        return 0;
    });
}

}  // namespace

void register_encoding_filter() {
    // Static, because libgit2 keeps the pointer after registration.
    static git_filter filter;
    register_filter(filter, "working-tree-encoding", "working-tree-encoding", check, stream, cleanup,
                    encoding_priority);
}

// The marks are checked on the raw bytes, before conversion: a "UTF-16LE" file starting with FF FE
// is refused, and so is a "UTF-16" file without a mark.
Result<std::string> encoded_for_git(const std::string& path, const std::string& encoding,
                                    std::string_view work) {
    if (has_prohibited_bom(encoding, work))
        return fail(fmt::format("BOM is prohibited in '{}' if encoded as {}", path, encoding));
    if (misses_required_bom(encoding, work))
        return fail(fmt::format("BOM is required in '{}' if encoded as {}", path, encoding));
    auto output = reencoded(work, "UTF-8", encoding);
    if (!output) return fail(fmt::format("failed to encode '{}' from {} to UTF-8", path, encoding));
    return std::move(*output);
}

// No marks are checked on the way out. None when iconv does not know the encoding or stops at
// input it cannot convert.
std::optional<std::string> encoded_for_work_tree(const std::string& encoding, std::string_view blob) {
    return reencoded(blob, encoding, "UTF-8");
}

}  // namespace morvik::git
