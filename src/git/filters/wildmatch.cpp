// Matching as git's wildmatch does with WM_PATHNAME (and WM_CASEFOLD for the folded case).
#include "git/filters/wildmatch.hpp"

#include <cctype>

namespace morvik::git {
namespace {

// Walks pattern and text by position. match takes one element at a time and hands over at a star
// to match_stars, which calls match again for the rest at each place the star could end.
struct Matcher {
    std::string_view pattern;
    std::string_view text;
    bool folded;

    char fold(char c) const {
        // tolower is undefined for negative values, which a plain char above 127 can be.
        return folded ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
    }

    // The set starting at pattern[at] ("[" already passed); answers whether `c` is in it and
    // moves `at` past the closing "]". None when the set never closes: then "[" is literal.
    bool in_set(std::size_t& at, char c, bool& closed) const {
        bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
        if (negated) ++at;
        bool found = false;
        bool first = true;
        // A "]" in first place is a member, so "[]a]" holds "]" and "a".
        while (at < pattern.size() && (first || pattern[at] != ']')) {
            first = false;
            char low = pattern[at];
            if (low == '\\' && at + 1 < pattern.size()) low = pattern[++at];
            char high = low;
            // A "-" just before the closing "]" is no range: "[a-]" holds "a" and "-".
            if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
                high = pattern[at + 2];
                if (high == '\\' && at + 3 < pattern.size()) high = pattern[++at + 2];
                at += 2;
            }
            ++at;
            // The unfolded test still counts when folding: "[Z-a]" folds to the empty range z to
            // a, yet holds "_" as written.
            if ((fold(low) <= fold(c) && fold(c) <= fold(high)) || (low <= c && c <= high)) found = true;
        }
        closed = at < pattern.size();
        if (closed) ++at;
        return found != negated;
    }

    bool match(std::size_t p, std::size_t t) const {
        while (p < pattern.size()) {
            const char c = pattern[p];
            // Tested before the end of the text, since a star may match nothing: "a*" matches "a".
            if (c == '*') return match_stars(p, t);
            if (t >= text.size()) return false;
            if (c == '?') {
                if (text[t] == '/') return false;
            } else if (c == '[') {
                std::size_t at = p + 1;
                bool closed = false;
                const bool found = in_set(at, text[t], closed);
                if (!closed) return false;  // git: an unclosed set matches nothing
                // A set never takes "/", not even a negated one such as "[!a]".
                if (!found || text[t] == '/') return false;
                p = at;
                ++t;
                continue;
            } else {
                // A backslash at the very end of the pattern stands for itself.
                const char literal = c == '\\' && p + 1 < pattern.size() ? pattern[++p] : c;
                if (fold(literal) != fold(text[t])) return false;
            }
            ++p;
            ++t;
        }
        return t == text.size();
    }

    bool match_stars(std::size_t p, std::size_t t) const {
        const std::size_t first = p;
        while (p < pattern.size() && pattern[p] == '*') ++p;
        // Anywhere else a run of stars acts as one: "a**b" does not match "a/b".
        const bool crossing = p - first >= 2 && (first == 0 || pattern[first - 1] == '/') &&
                              (p == pattern.size() || pattern[p] == '/');
        if (crossing) {
            if (p == pattern.size()) return true;
            // "**/": no folder, or any number of them.
            if (match(p + 1, t)) return true;
            for (std::size_t at = t; at < text.size(); ++at)
                if (text[at] == '/' && match(p + 1, at + 1)) return true;
            return false;
        }
        for (std::size_t at = t;; ++at) {
            if (match(p, at)) return true;
            if (at >= text.size() || text[at] == '/') return false;
        }
    }
};

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text, WildCase letters) {
    return Matcher{pattern, text, letters == WildCase::Folded}.match(0, 0);
}

}  // namespace morvik::git
