// Regions from the hunks of both sides: grouped where they touch, classified, conflicts split
// into common runs and joined when close.
#include "conflicts/conflict_regions.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "conflicts/side_hunks.hpp"

namespace morvik::conflicts {
namespace {

// A region while it is built: "changed" tells a region made from hunks from an unchanged one
// (a "same" region or a common run inside a split conflict).
struct BuiltRegion {
    ConflictRegion region;
    bool changed = false;
};

using Built = std::vector<BuiltRegion>;

Lines base_slice(const Lines& lines, std::size_t start, std::size_t end) {
    end = std::min(end, lines.size());
    start = std::min(start, end);
    return Lines(lines.begin() + start, lines.begin() + end);
}

// Hunks of both sides that touch or overlap, and the base range they cover.
struct Group {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<SideHunk> ours;
    std::vector<SideHunk> theirs;
};

struct Cursor {
    std::span<const SideHunk> hunks;
    std::size_t next = 0;
    bool has_next() const { return next < hunks.size(); }
    const SideHunk& peek() const { return hunks[next]; }
};

// Takes the next hunk of a side into the group when it starts at or before the group's end.
bool take_touching(Cursor& side, std::vector<SideHunk>& into, Group& group) {
    if (!side.has_next() || side.peek().start > group.end) return false;
    const auto& hunk = side.hunks[side.next++];
    if (hunk.end > group.end) group.end = hunk.end;
    into.push_back(hunk);
    return true;
}

Group next_group(Cursor& ours, Cursor& theirs) {
    Group group;
    bool ours_first = ours.has_next() && (!theirs.has_next() || theirs.peek().start >= ours.peek().start);
    Cursor& first = ours_first ? ours : theirs;
    const auto& opening = first.hunks[first.next++];
    group.start = opening.start;
    group.end = opening.end;
    (ours_first ? group.ours : group.theirs).push_back(opening);
    for (;;) {
        while (take_touching(ours, group.ours, group)) {
        }
        if (!take_touching(theirs, group.theirs, group)) break;
    }
    return group;
}

// A group where both sides changed differently and neither is empty: common runs of the two
// sides become "both" regions, the rest conflicts; only the first conflict carries the base.
Result<Built> refine_conflict(const Lines& base, const Lines& ours, const Lines& theirs) {
    auto hunks = side_hunks(join_lines(ours), join_lines(theirs));
    if (!hunks) return fail(hunks.error());
    Built out;
    auto common_run = [&](std::size_t from, std::size_t to) {
        auto lines = base_slice(ours, from, to);
        out.push_back({{RegionKind::Both, {}, lines, lines}, false});
    };
    bool first_conflict = true;
    std::size_t position = 0;
    for (const auto& hunk : *hunks) {
        if (position < hunk.start) common_run(position, hunk.start);
        out.push_back({{RegionKind::Conflict, first_conflict ? base : Lines{},
                        base_slice(ours, hunk.start, hunk.end), hunk.lines},
                       true});
        first_conflict = false;
        position = hunk.end;
    }
    if (position < ours.size()) common_run(position, ours.size());
    return out;
}

Status classify(const Lines& base, const Group& group, Built& out) {
    auto lines = base_slice(base, group.start, group.end);
    auto ours = apply_hunks(base, group.start, group.end, group.ours);
    auto theirs = apply_hunks(base, group.start, group.end, group.theirs);
    if (group.theirs.empty()) {
        out.push_back({{RegionKind::Ours, lines, ours, lines}, true});
    } else if (group.ours.empty()) {
        out.push_back({{RegionKind::Theirs, lines, lines, theirs}, true});
    } else if (ours == theirs) {
        out.push_back({{RegionKind::Both, lines, ours, theirs}, true});
    } else if (!ours.empty() && !theirs.empty()) {
        auto refined = refine_conflict(lines, ours, theirs);
        if (!refined) return fail(refined.error());
        out.insert(out.end(), refined->begin(), refined->end());
    } else {
        out.push_back({{RegionKind::Conflict, lines, ours, theirs}, true});
    }
    return {};
}

void append(Lines& to, const Lines& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// The conflict that spans a conflict, the unchanged regions after it and the next conflict.
ConflictRegion join(const ConflictRegion& first, const Built& pending, const ConflictRegion& next) {
    ConflictRegion joined{RegionKind::Conflict, first.base, first.ours, first.theirs};
    for (const auto& item : pending) {
        const auto& r = item.region;
        bool same = r.kind == RegionKind::Same;
        if (same) append(joined.base, r.base);
        append(joined.ours, same ? r.base : r.ours);
        append(joined.theirs, same ? r.base : r.theirs);
    }
    append(joined.base, next.base);
    append(joined.ours, next.ours);
    append(joined.theirs, next.theirs);
    return joined;
}

std::size_t unchanged_line_count(const ConflictRegion& region) {
    return region.kind == RegionKind::Same ? region.base.size() : region.ours.size();
}

// Conflicts with fewer than four unchanged lines between them become one, so the user settles
// them together; a one-sided change between them keeps them apart.
std::vector<ConflictRegion> coalesce_conflicts(Built built) {
    std::vector<ConflictRegion> out;
    std::size_t i = 0;
    while (i < built.size()) {
        if (built[i].region.kind != RegionKind::Conflict) {
            out.push_back(std::move(built[i++].region));
            continue;
        }
        ConflictRegion current = std::move(built[i++].region);
        Built pending;
        std::size_t pending_lines = 0;
        while (i < built.size()) {
            auto& next = built[i];
            if (next.region.kind == RegionKind::Conflict) {
                if (pending_lines < 4) {
                    current = join(current, pending, next.region);
                    pending.clear();
                    pending_lines = 0;
                    ++i;
                    continue;
                }
                break;  // the next conflict becomes the current one in the outer pass
            }
            if (next.changed) break;
            pending_lines += unchanged_line_count(next.region);
            pending.push_back(std::move(next));
            ++i;
        }
        out.push_back(std::move(current));
        for (auto& item : pending) out.push_back(std::move(item.region));
    }
    return out;
}

}  // namespace

Result<std::vector<ConflictRegion>> build_regions(std::string_view base_text, std::string_view ours_text,
                                                  std::string_view theirs_text) {
    auto base = text_lines(base_text);
    auto our_hunks = side_hunks(base_text, ours_text);
    if (!our_hunks) return fail(our_hunks.error());
    auto their_hunks = side_hunks(base_text, theirs_text);
    if (!their_hunks) return fail(their_hunks.error());

    Built built;
    Cursor ours{*our_hunks};
    Cursor theirs{*their_hunks};
    std::size_t position = 0;
    while (ours.has_next() || theirs.has_next()) {
        auto group = next_group(ours, theirs);
        if (position < group.start)
            built.push_back({{RegionKind::Same, base_slice(base, position, group.start), {}, {}}, false});
        if (auto classified = classify(base, group, built); !classified) return fail(classified.error());
        position = group.end;
    }
    if (position < base.size())
        built.push_back({{RegionKind::Same, base_slice(base, position, base.size()), {}, {}}, false});
    return coalesce_conflicts(std::move(built));
}

}  // namespace morvik::conflicts
