// Reading commit-graph files: header, chunk table, fan-out, ids, commit data and extra edges.
#include "git/commits/commit_graph.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/logging.hpp"
#include "core/read_bounded_file.hpp"
#include "git/base/object_id_table.hpp"

namespace morvik::git {
namespace {

constexpr std::uint32_t chunk_fanout = 0x4f494446;       // "OIDF"
constexpr std::uint32_t chunk_lookup = 0x4f49444c;       // "OIDL"
constexpr std::uint32_t chunk_data = 0x43444154;         // "CDAT"
constexpr std::uint32_t chunk_edges = 0x45444745;        // "EDGE"
constexpr std::uint32_t chunk_bloom_index = 0x42494458;  // "BIDX"
constexpr std::uint32_t chunk_bloom_data = 0x42444154;   // "BDAT"
constexpr std::uint32_t no_parent = 0x70000000;
constexpr std::uint32_t edge_flag = 0x80000000;
constexpr std::uint32_t generation_cap = 0x3fffffff;
constexpr std::size_t hash_size = GIT_OID_RAWSZ;
constexpr std::size_t data_entry = hash_size + 16;  // tree, two parents, generation and time
constexpr std::size_t header_size = 8;
constexpr std::size_t chunk_entry = 12;

}  // namespace

// One mapped graph file, checked once when opened, so that look-ups only test positions.
struct CommitGraph::Layer {
    MappedFile file;
    IdTable table{};         // the commits of this layer
    std::uint32_t base = 0;  // commits in the layers below
    const unsigned char* data = nullptr;
    const unsigned char* edges = nullptr;
    std::uint32_t edge_count = 0;
    bool only_version1_chunks = true;  // no generation data, which libgit2 1.5.1 refuses
    FileStamp stamp{};

    const unsigned char* entry(std::uint32_t local) const { return data + std::size_t{local} * data_entry; }

    // Local index of the commit, or none.
    std::optional<std::uint32_t> find(const git_oid& id) const { return table.find(id); }
};

namespace {

using Layer = CommitGraph::Layer;

// Maps the file and checks what look-ups rely on: signature, versions, the chunks and their sizes.
std::unique_ptr<Layer> open_layer(const std::filesystem::path& file, std::uint32_t expected_bases,
                                  std::uint32_t base) {
    auto mapped = MappedFile::open(file, header_size + chunk_entry + hash_size);
    if (!mapped) return nullptr;
    auto layer = std::unique_ptr<Layer>(new Layer{std::move(*mapped)});
    const unsigned char* b = layer->file.bytes();
    if (std::memcmp(b, "CGPH", 4) != 0 || b[4] != 1 || b[5] != 1 || b[7] != expected_bases) return nullptr;
    std::size_t chunks = b[6];
    std::size_t end = layer->file.size() - hash_size;  // the file's own checksum follows the chunks
    if (header_size + (chunks + 1) * chunk_entry > end) return nullptr;
    std::uint64_t edges_size = 0, data_size = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        const unsigned char* entry = b + header_size + i * chunk_entry;
        std::uint64_t offset = read_be64(entry + 4);
        std::uint64_t next = read_be64(entry + chunk_entry + 4);
        if (offset > next || next > end) return nullptr;
        const unsigned char* start = b + offset;
        std::uint64_t length = next - offset;
        switch (read_be32(entry)) {
            case chunk_fanout:
                if (length != 256 * 4) return nullptr;
                layer->table.fanout = start;
                break;
            case chunk_lookup:
                layer->table.ids = start;
                if (length % hash_size != 0 || length / hash_size > UINT32_MAX) return nullptr;
                layer->table.count = static_cast<std::uint32_t>(length / hash_size);
                break;
            case chunk_data:
                layer->data = start;
                data_size = length;
                break;
            case chunk_edges:
                layer->edges = start;
                edges_size = length;
                break;
            case chunk_bloom_index:
            case chunk_bloom_data:
                break;
            default:
                layer->only_version1_chunks = false;
                break;  // generation data, bases: not needed for parents
        }
    }
    if (!layer->table.fanout || !layer->table.ids || !layer->data ||
        read_be32(layer->table.fanout + 255 * 4) != layer->table.count)
        return nullptr;
    if (data_size != std::uint64_t{layer->table.count} * data_entry || edges_size % 4 != 0) return nullptr;
    layer->edge_count = static_cast<std::uint32_t>(edges_size / 4);
    layer->base = base;
    const struct stat& info = layer->file.info();
    layer->stamp = stamp_from_stat(file, info);
    return layer;
}

// A line per split file; git keeps the chain far shorter.
constexpr std::uint64_t largest_chain_file = 1ull << 20;

// The names of the split files, base first, from the chain file. A chain that cannot be read is
// passed over with a warning, as git does: the history is then read without the graph.
std::vector<std::string> chain_hashes(const std::filesystem::path& chain) {
    std::vector<std::string> hashes;
    auto text = read_bounded_file(chain, largest_chain_file);
    if (!text) log_warn("morvik_lib::git", "ignoring the commit-graph chain: {}", text.error());
    if (!text || !*text) return hashes;
    std::istringstream in(**text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) hashes.push_back(line);
    return hashes;
}

}  // namespace

CommitGraph::CommitGraph(CommitGraph&&) noexcept = default;
CommitGraph& CommitGraph::operator=(CommitGraph&&) noexcept = default;
CommitGraph::~CommitGraph() = default;

std::optional<CommitGraph> CommitGraph::open(git_repository* repo) {
    std::filesystem::path info = std::filesystem::path(git_repository_commondir(repo)) / "objects" / "info";
    CommitGraph graph;
    // Like git, the single file first, else the chain.
    if (auto single = open_layer(info / "commit-graph", 0, 0)) {
        graph.libgit2_reads_levels_ = single->only_version1_chunks;
        graph.layers_.push_back(std::move(single));
        return graph;
    }
    std::uint32_t base = 0;
    auto hashes = chain_hashes(info / "commit-graphs" / "commit-graph-chain");
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        auto file = info / "commit-graphs" / ("graph-" + hashes[i] + ".graph");
        auto layer = open_layer(file, static_cast<std::uint32_t>(i), base);
        if (!layer || std::uint64_t{base} + layer->table.count > no_parent) return std::nullopt;
        base += layer->table.count;
        graph.layers_.push_back(std::move(layer));
    }
    if (graph.layers_.empty()) return std::nullopt;
    return graph;
}

std::uint32_t CommitGraph::size() const {
    return layers_.back()->base + layers_.back()->table.count;
}

const Layer* CommitGraph::layer_of(std::uint32_t position) const {
    for (const auto& layer : layers_)
        if (position >= layer->base && position - layer->base < layer->table.count) return layer.get();
    return nullptr;
}

std::optional<std::uint32_t> CommitGraph::position(const git_oid& commit) const {
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer)
        if (auto index = (*layer)->find(commit)) return (*layer)->base + *index;
    return std::nullopt;
}

const git_oid& CommitGraph::id_at(std::uint32_t position) const {
    const Layer* layer = layer_of(position);
    return layer->table.id_at(position - layer->base);
}

bool CommitGraph::parent_positions(std::uint32_t position, std::vector<std::uint32_t>& out) const {
    if (!entries_) return read_parent_positions(position, out);
    const auto& e = *entries_;
    out.assign(e.parents.begin() + e.starts[position], e.parents.begin() + e.starts[position + 1]);
    return e.sound[position] != 0;
}

void CommitGraph::read_all_entries() {
    if (entries_) return;
    auto e = std::make_unique<Entries>();
    const std::uint32_t count = size();
    e->starts.reserve(std::size_t{count} + 1);
    e->parents.reserve(count);
    e->sound.reserve(count);
    e->times.reserve(count);
    e->level_words.reserve(count);
    std::vector<std::uint32_t> scratch;
    for (std::uint32_t position = 0; position < count; ++position) {
        e->starts.push_back(static_cast<std::uint32_t>(e->parents.size()));
        e->sound.push_back(read_parent_positions(position, scratch));
        e->parents.insert(e->parents.end(), scratch.begin(), scratch.end());
        e->times.push_back(read_commit_time(position));
        e->level_words.push_back(read_level_word(position));
    }
    e->starts.push_back(static_cast<std::uint32_t>(e->parents.size()));
    entries_ = std::move(e);
}

bool CommitGraph::read_parent_positions(std::uint32_t position, std::vector<std::uint32_t>& out) const {
    out.clear();
    const Layer* layer = layer_of(position);
    const unsigned char* entry = layer->entry(position - layer->base);
    std::uint32_t first = read_be32(entry + hash_size);
    std::uint32_t second = read_be32(entry + hash_size + 4);
    // A parent stands below its child's layer or in it, never above.
    std::uint32_t limit = layer->base + layer->table.count;
    auto add = [&](std::uint32_t parent) {
        if (parent >= limit) return false;
        out.push_back(parent);
        return true;
    };
    if (first == no_parent) return true;
    if (!add(first)) return false;
    if (second == no_parent) return true;
    if (!(second & edge_flag)) return add(second);
    // Three or more parents: the second and later ones are listed among the extra edges, the
    // last one flagged.
    for (std::uint32_t at = second & ~edge_flag; at < layer->edge_count; ++at) {
        std::uint32_t edge = read_be32(layer->edges + std::size_t{at} * 4);
        if (!add(edge & ~edge_flag)) return false;
        if (edge & edge_flag) return true;
    }
    return false;
}

void CommitGraph::prefetch(std::uint32_t position) const {
    const Layer* layer = layer_of(position);
    __builtin_prefetch(layer->entry(position - layer->base));
}

std::int64_t CommitGraph::commit_time_at(std::uint32_t position) const {
    return entries_ ? entries_->times[position] : read_commit_time(position);
}

std::int64_t CommitGraph::read_commit_time(std::uint32_t position) const {
    const Layer* layer = layer_of(position);
    const unsigned char* entry = layer->entry(position - layer->base);
    // The word after the parents holds the level in its upper 30 bits and the time's top 2 bits.
    std::uint64_t high = read_be32(entry + hash_size + 8) & 0x3;
    return static_cast<std::int64_t>((high << 32) | read_be32(entry + hash_size + 12));
}

std::vector<CommitGraph::FileStamp> CommitGraph::file_stamps() const {
    std::vector<FileStamp> stamps;
    for (const auto& layer : layers_) stamps.push_back(layer->stamp);
    return stamps;
}

bool CommitGraph::parents(const git_oid& commit, std::vector<git_oid>& out) const {
    out.clear();
    auto at = position(commit);
    std::vector<std::uint32_t> positions;
    if (!at || !parent_positions(*at, positions)) return false;
    for (std::uint32_t parent : positions) out.push_back(id_at(parent));
    return true;
}

std::optional<std::uint32_t> CommitGraph::generation(const git_oid& commit) const {
    auto at = position(commit);
    if (!at) return std::nullopt;
    return level_at(*at);
}

std::optional<std::uint32_t> CommitGraph::level_at(std::uint32_t position) const {
    std::uint32_t level = recorded_level_at(position);
    if (level == 0 || level == generation_cap) return std::nullopt;
    return level;
}

std::uint32_t CommitGraph::recorded_level_at(std::uint32_t position) const {
    return (entries_ ? entries_->level_words[position] : read_level_word(position)) >> 2;
}

// The word after the parents: the level in its upper 30 bits, the time's top 2 bits below.
std::uint32_t CommitGraph::read_level_word(std::uint32_t position) const {
    const Layer* layer = layer_of(position);
    return read_be32(layer->entry(position - layer->base) + hash_size + 8);
}

bool CommitGraph::libgit2_reads_levels() const {
    return libgit2_reads_levels_;
}

}  // namespace morvik::git
