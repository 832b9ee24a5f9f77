// Reference labels: the kind from the namespace, and the order they are listed in.
#include "git/references/ref_label.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace morvik::git {

std::optional<RefLabel> label_of_reference(std::string_view refname) {
    static constexpr std::array<std::pair<std::string_view, RefKind>, 3> namespaces{{
        {"refs/heads/", RefKind::Local},
        {"refs/remotes/", RefKind::Remote},
        {"refs/tags/", RefKind::Tag},
    }};
    for (const auto& [prefix, kind] : namespaces)
        if (refname.starts_with(prefix)) return RefLabel{std::string(refname.substr(prefix.size())), kind};
    return std::nullopt;
}

bool label_before(const RefLabel& a, const RefLabel& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.name < b.name;  // std::string compares as unsigned bytes
}

void sort_labels(std::vector<RefLabel>& labels) {
    std::ranges::stable_sort(labels, label_before);
}

}  // namespace morvik::git
