// One side's hunks from libgit2's buffer diff.
#include "conflicts/side_hunks.hpp"

#include <git2.h>

#include <algorithm>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"

namespace morvik::conflicts {

// Turns two texts into a list of replaced base ranges, and replays such a list over base lines.
// side_hunks has libgit2 diff the whole texts, then changes the 1-based hunk headers into 0-based
// half-open ranges with the new lines beside them. apply_hunks walks a base range once from front
// to back, so it needs its hunks in ascending order.
Result<std::vector<SideHunk>> side_hunks(std::string_view old_text, std::string_view new_text) {
    git::ensure_libgit2_initialised();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    // Without this flag a text holding a NUL byte would count as binary and give no hunks.
    options.flags |= GIT_DIFF_FORCE_TEXT;
    git_patch* raw = nullptr;
    if (int rc = git_patch_from_buffers(&raw, old_text.data(), old_text.size(), nullptr, new_text.data(),
                                        new_text.size(), nullptr, &options);
        rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Patch patch{raw};
    auto new_lines = text_lines(new_text);
    std::vector<SideHunk> hunks;
    for (std::size_t i = 0; i < git_patch_num_hunks(patch.get()); ++i) {
        const git_diff_hunk* header = nullptr;
        if (int rc = git_patch_get_hunk(&header, nullptr, patch.get(), i); rc < 0)
            return fail(git::take_git_error(rc).text());
        SideHunk hunk;
        hunk.start = header->old_lines > 0 ? header->old_start - 1 : header->old_start;
        hunk.end = hunk.start + header->old_lines;
        if (header->new_lines > 0) {
            auto first = std::min<std::size_t>(header->new_start - 1, new_lines.size());
            auto last = std::min<std::size_t>(first + header->new_lines, new_lines.size());
            hunk.lines.assign(new_lines.begin() + first, new_lines.begin() + last);
        }
        hunks.push_back(std::move(hunk));
    }
    return hunks;
}

Lines apply_hunks(const Lines& base, std::size_t start, std::size_t end, const std::vector<SideHunk>& hunks) {
    auto copy_base = [&](Lines& out, std::size_t from, std::size_t to) {
        to = std::min(to, base.size());
        for (std::size_t i = from; i < to; ++i) out.push_back(base[i]);
    };
    Lines out;
    std::size_t position = start;
    for (const auto& hunk : hunks) {
        copy_base(out, position, hunk.start);
        out.insert(out.end(), hunk.lines.begin(), hunk.lines.end());
        // Base lines a b c d, range [1, 4) and a hunk [2, 3) holding X give b, X, d.
        position = std::max(position, hunk.end);
    }
    copy_base(out, position, end);
    return out;
}

}  // namespace morvik::conflicts
