// Lookups in a generated asset table, whose lists the generator writes sorted.
#include "shell/asset_table.hpp"

#include <algorithm>

namespace morvik::shell {

const AssetRecord* find_asset(const AssetTable& table, std::string_view key) {
    auto found = std::ranges::lower_bound(table.records, key, {}, &AssetRecord::key);
    if (found == table.records.end() || found->key != key) return nullptr;
    return &*found;
}

std::span<const std::string_view> page_hashes_of(const AssetTable& table, std::string_view key) {
    auto found = std::ranges::lower_bound(table.page_hashes, key, {}, &PageHashes::key);
    if (found == table.page_hashes.end() || found->key != key) return {};
    return found->hashes;
}

}  // namespace morvik::shell
