// The cached answers: one store per repository history, each map emptied when it grows past its
// bound, the least recently used history dropped past a few.
#include "git/cache/answer_cache.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/locked.hpp"
#include "core/logging.hpp"
#include "core/read_bounded_file.hpp"
#include "git/base/cache_file_bytes.hpp"
#include "git/base/cache_folder.hpp"
#include "git/cache/reference_stamps.hpp"

namespace morvik::git {

namespace {

// Keeps answers about commits in memory and in a size-bounded file, so that history need not be
// walked again for them. AnswerCache::of finds or loads the store of a repository's history, and
// lookups and additions then work on it under its mutex. Counts and holders first need a set or
// list of tips turned into a numbered place. That place carries a generation, and once the places
// are emptied, older ones find and add nothing. cache_on_disk encodes the store, and a later load
// decodes it whole or leaves it empty.
constexpr std::size_t cached_histories = 8;
constexpr std::size_t answers_per_map = 200'000;
// With thousands of remote branches a holders answer is a hundred words, and each fetch that moves
// them names a new list: the holders are bounded by their words too (8 MB).
constexpr std::size_t holder_words_at_most = std::size_t{1} << 20;

// Two ids (or an id and a number) side by side, as one key.
using PairKey = std::array<unsigned char, 2 * GIT_OID_RAWSZ + 8>;

// The parts sit at fixed offsets, so swapping the two ids makes another key. With 20-byte ids,
// `extra` starts at byte 40 and the key takes 48 bytes.
PairKey pair_key(const git_oid& one, const git_oid& two, std::uint64_t extra = 0) {
    PairKey key{};
    std::memcpy(key.data(), one.id, GIT_OID_RAWSZ);
    std::memcpy(key.data() + GIT_OID_RAWSZ, two.id, GIT_OID_RAWSZ);
    std::memcpy(key.data() + 2 * GIT_OID_RAWSZ, &extra, sizeof extra);
    return key;
}

struct PairKeyHash {
    std::size_t operator()(const PairKey& key) const {
        std::size_t h;
        std::memcpy(&h, key.data(), sizeof h);
        std::size_t g;
        std::memcpy(&g, key.data() + GIT_OID_RAWSZ, sizeof g);
        std::uint64_t extra;
        std::memcpy(&extra, key.data() + 2 * GIT_OID_RAWSZ, sizeof extra);
        // Ids are hashes already, so their leading bytes are spread well enough. Multiplying the
        // second keeps a pair of equal ids from cancelling to zero, as a plain h ^ g would.
        return h ^ (g * 0x9e3779b97f4a7c15ULL) ^ (extra * 0xc2b2ae3d27d4eb4fULL);
    }
};

template <class V>
using PairMap = std::unordered_map<PairKey, V, PairKeyHash>;

template <class V>
void put(PairMap<V>& map, const PairKey& key, V value, std::uint64_t& changes) {
    // Emptied whole rather than entry by entry, and before the insertion: the put that finds
    // 200,000 entries leaves a map of one.
    if (map.size() >= answers_per_map) map.clear();
    map.insert_or_assign(key, value);
    ++changes;
}

// The tips of a list that hold each asked commit, one word per 64 tips, with the words they take.
struct HolderAnswers {
    // For 70 tips an answer takes two words, and the tip at position 69 is bit 5 of word 1.
    PairMap<std::vector<std::uint64_t>> map;
    std::size_t words = 0;

    void clear() {
        map.clear();
        words = 0;
    }
    void put(const PairKey& key, std::vector<std::uint64_t> bits) {
        // With 5,000 tips an answer takes 79 words, so 13,273 of them fit and the next one empties
        // the map. A single answer above the bound is still stored, alone.
        if (map.size() >= answers_per_map || words + bits.size() > holder_words_at_most) clear();
        // Counted before the move below, which leaves `bits` without its words.
        words += bits.size();
        map.insert_or_assign(key, std::move(bits));
    }
};

// The id of a set of hidden tips is its place among the sets met, found by its sorted ids; a
// list of tips, whose order counts, is found by its ids in order after a mark, so that no list
// text is a set's (those are whole ids).
using SetText = std::string;

SetText list_text(std::span<const git_oid> tips) {
    // The mark also sets the lengths apart: three 20-byte ids make 61 bytes as a list and 60 as a
    // set.
    SetText text(1 + tips.size() * GIT_OID_RAWSZ, '\0');
    text[0] = 'L';
    for (std::size_t i = 0; i < tips.size(); ++i)
        std::memcpy(text.data() + 1 + i * GIT_OID_RAWSZ, tips[i].id, GIT_OID_RAWSZ);
    return text;
}

SetText set_text(std::span<const git_oid> hidden) {
    std::vector<git_oid> sorted(hidden.begin(), hidden.end());
    // Sorting and then dropping repeats gives the tips b, a, b the same text as a, b, so both
    // share one place and its counts. std::unique only drops neighbours, so the sort must come
    // first.
    std::sort(sorted.begin(), sorted.end(),
              [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const git_oid& a, const git_oid& b) { return git_oid_equal(&a, &b); }),
                 sorted.end());
    SetText text(sorted.size() * GIT_OID_RAWSZ, '\0');
    for (std::size_t i = 0; i < sorted.size(); ++i)
        std::memcpy(text.data() + i * GIT_OID_RAWSZ, sorted[i].id, GIT_OID_RAWSZ);
    return text;
}

// What identifies a history: its common folder and the files that change parents.
struct HistoryKey {
    std::string common;
    // Part of the equality, so a changed stamp makes the key differ and AnswerCache::of replaces
    // the store.
    std::vector<FileStamp> parent_files;
    friend bool operator==(const HistoryKey&, const HistoryKey&) = default;
};

HistoryKey history_key(git_repository* repo) {
    // Linked work folders share their common folder, and so share one store.
    std::filesystem::path common = git_repository_commondir(repo);
    StampPlan plan;
    plan.files = {common / "shallow", common / "info/grafts", common / "objects/info/alternates"};
    return {common.string(), take_stamps(plan)};
}

}  // namespace

struct AnswerCache::Store {
    // Guards all the fields below. It is not recursive, so set_place, which locks it itself, must
    // be called without it held.
    std::mutex mutex;
    PairMap<AheadBehind> distances;
    PairMap<std::uint64_t> counts;
    HolderAnswers holders;
    // Sets and lists draw their places from this one map. Entries are never removed singly, since
    // the next place is the map's size.
    std::unordered_map<SetText, std::uint32_t> sets;
    // Grows each time `sets` is emptied, as the same places are then given out anew to other
    // texts.
    std::uint32_t generation = 0;
    std::uint64_t changes = 0;  // answers added since the file was read or written
};

namespace {

constexpr std::string_view answers_magic = "MORVIKKA";
// encode_answers and decode_answers must agree on the order and width of what they handle; a
// change of layout needs a new number here.
constexpr std::uint32_t answers_version = 2;
constexpr std::uint64_t largest_answers_file = 64ull << 20;
constexpr std::string_view answers_kind = "answers";

template <class V, class Write>
void write_map(CacheFileWriter& out, const PairMap<V>& map, Write write) {
    out.number(static_cast<std::uint64_t>(map.size()));
    for (const auto& [key, value] : map) {
        out.raw(key.data(), key.size());
        write(value);
    }
}

template <class V, class Read>
bool read_map(CacheFileReader& in, PairMap<V>& map, std::size_t value_size, Read read) {
    std::uint64_t count = 0;
    // The count comes from the file, so it is checked against the least an entry takes before any
    // is read: 48 key bytes and 16 more for a distance, for example.
    if (!in.number(count) || !in.could_hold(count, PairKey{}.size() + value_size)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        PairKey key{};
        V value{};
        if (!in.raw(key.data(), key.size()) || !read(value)) return false;
        map.insert_or_assign(key, value);
    }
    return true;
}

// The caller holds the store's mutex. The common folder goes first, so that decode_answers can
// refuse a file naming another one before it fills anything.
std::string encode_answers(const AnswerCache::Store& store, const std::string& common) {
    CacheFileWriter out(answers_magic, answers_version);
    out.text(common);
    out.number(static_cast<std::uint64_t>(store.sets.size()));
    for (const auto& [text, id] : store.sets) {
        out.text(text);
        out.number(id);
    }
    write_map(out, store.distances, [&](const AheadBehind& d) {
        out.number(d.ahead);
        out.number(d.behind);
    });
    write_map(out, store.counts, [&](std::uint64_t count) { out.number(count); });
    write_map(out, store.holders.map, [&](const std::vector<std::uint64_t>& bits) {
        out.number(static_cast<std::uint32_t>(bits.size()));
        for (std::uint64_t word : bits) out.number(word);
    });
    return std::move(out).sealed();
}

// Fills `store` from the bytes; false, leaving it to be emptied, when they are damaged.
bool decode_answers(std::string_view bytes, const std::string& common, AnswerCache::Store& store) {
    auto in = CacheFileReader::open(bytes, answers_magic, answers_version);
    std::string named;
    std::uint64_t sets = 0;
    if (!in || !in->text(named) || named != common || !in->number(sets) || !in->could_hold(sets, 8))
        return false;
    for (std::uint64_t i = 0; i < sets; ++i) {
        SetText text;
        std::uint32_t id = 0;
        if (!in->text(text) || !in->number(id)) return false;
        // The places are kept as written, not numbered anew, because the keys of counts and
        // holders read below contain them.
        store.sets.insert_or_assign(std::move(text), id);
    }
    // The maps are read in the order encode_answers wrote them, and the first failure stops the
    // rest. Bytes left over at the end count as damage too.
    return read_map(*in, store.distances, 16,
                    [&](AheadBehind& d) { return in->number(d.ahead) && in->number(d.behind); }) &&
           read_map(*in, store.counts, 8, [&](std::uint64_t& count) { return in->number(count); }) &&
           read_map(*in, store.holders.map, 4,
                    [&](std::vector<std::uint64_t>& bits) {
                        std::uint32_t words = 0;
                        // Checked before the resize: a damaged count could otherwise ask for
                        // nearly 32 GiB.
                        if (!in->number(words) || !in->could_hold(words, 8)) return false;
                        bits.resize(words);
                        // read_map inserts into the map directly, past HolderAnswers::put, so the
                        // words are added up here.
                        store.holders.words += words;
                        return std::ranges::all_of(bits,
                                                   [&](std::uint64_t& word) { return in->number(word); });
                    }) &&
           in->at_end();
}

// What a damaged or missing file leaves: nothing, to be computed again.
void read_answers(git_repository* repo, AnswerCache::Store& store) {
    auto path = cache_file_of(repo, answers_kind);
    if (!path) return;
    auto bytes = read_bounded_file(*path, largest_answers_file);
    if (!bytes) log_warn("morvik_lib::git", "ignoring cached answers: {}", bytes.error());
    if (!bytes || !*bytes) return;
    // Decoding may fail halfway with some maps already filled, so all are emptied together.
    if (!decode_answers(**bytes, git_repository_commondir(repo), store)) {
        store.sets.clear();
        store.distances.clear();
        store.counts.clear();
        store.holders.clear();
    }
}

}  // namespace

namespace {

Locked<std::list<std::pair<HistoryKey, std::shared_ptr<AnswerCache::Store>>>>& histories() {
    static Locked<std::list<std::pair<HistoryKey, std::shared_ptr<AnswerCache::Store>>>> cached(
        "answer cache");
    return cached;
}

}  // namespace

AnswerCache AnswerCache::of(git_repository* repo) {
    // Made before the list is locked, so that other callers do not wait while the files are
    // stamped.
    HistoryKey key = history_key(repo);
    auto list = histories().lock();
    // A poisoned store keeps nothing: each call then answers from its own walks.
    if (!list) return AnswerCache{std::make_shared<Store>()};
    auto& stores = **list;
    // Matched by folder alone, so that an entry whose stamps have changed is found and replaced
    // below, not left beside the new one.
    auto at = std::find_if(stores.begin(), stores.end(),
                           [&](const auto& s) { return s.first.common == key.common; });
    if (at != stores.end() && at->first == key) {
        stores.splice(stores.begin(), stores, at);
        return AnswerCache{stores.front().second};
    }
    if (at != stores.end()) stores.erase(at);
    auto store = std::make_shared<Store>();
    // The list stays locked while the file is read, so two threads asking for one new history end
    // up with the same store.
    read_answers(repo, *store);
    stores.emplace_front(std::move(key), std::move(store));
    // The ninth history drops the one at the back, used longest ago. An AnswerCache still holding
    // that store keeps it alive.
    if (stores.size() > cached_histories) stores.pop_back();
    return AnswerCache{stores.front().second};
}

// The order of the ids matters, as ahead and behind swap with them. No generation is checked: the
// key names no place, and set_place leaves the distances alone.
std::optional<AheadBehind> AnswerCache::ahead_behind(const git_oid& local, const git_oid& upstream) const {
    std::lock_guard guard(store_->mutex);
    auto found = store_->distances.find(pair_key(local, upstream));
    if (found == store_->distances.end()) return std::nullopt;
    return found->second;
}

void AnswerCache::cache_ahead_behind(const git_oid& local, const git_oid& upstream,
                                     AheadBehind answer) const {
    std::lock_guard guard(store_->mutex);
    put(store_->distances, pair_key(local, upstream), answer, store_->changes);
}

namespace {

// The place of a set or list among those met, with the generation of the places.
std::pair<std::uint32_t, std::uint32_t> set_place(AnswerCache::Store& store, SetText text) {
    std::lock_guard guard(store.mutex);
    // Tested before the text is looked up, so a full map is emptied even for a text it holds.
    if (store.sets.size() >= answers_per_map) {
        // The counts and the holders name sets by their place, so all go together.
        store.sets.clear();
        store.counts.clear();
        store.holders.clear();
        ++store.generation;
    }
    // The size is read before the insertion, so the first text gets place 0 and the fourth place
    // 3. A text already met keeps its place.
    auto [at, added] = store.sets.try_emplace(std::move(text), static_cast<std::uint32_t>(store.sets.size()));
    return {at->second, store.generation};
}

}  // namespace

AnswerCache::HiddenSet AnswerCache::hidden_set(std::span<const git_oid> hidden) const {
    auto [id, generation] = set_place(*store_, set_text(hidden));
    return {id, generation};
}

// The same tips in another order get another place, since the bits of an answer go by position.
AnswerCache::TipList AnswerCache::tip_list(std::span<const git_oid> tips) const {
    auto [id, generation] = set_place(*store_, list_text(tips));
    return {id, generation};
}

std::optional<std::uint64_t> AnswerCache::capped_count(const git_oid& tip, HiddenSet hidden,
                                                       std::uint64_t cap) const {
    git_oid none{};
    std::lock_guard guard(store_->mutex);
    // The lock was free between naming the set and asking, so the places may have been emptied
    // meanwhile and this id given to another set.
    if (hidden.generation != store_->generation) return std::nullopt;
    // The place fills the upper half and the cap the lower: place 3 with cap 100 gives
    // 0x300000064. A cap must stay below 2^32 to leave the place intact.
    auto found = store_->counts.find(pair_key(tip, none, (std::uint64_t{hidden.id} << 32) ^ cap));
    if (found == store_->counts.end()) return std::nullopt;
    return found->second;
}

void AnswerCache::cache_capped_count(const git_oid& tip, HiddenSet hidden, std::uint64_t cap,
                                     std::uint64_t count) const {
    git_oid none{};
    std::lock_guard guard(store_->mutex);
    if (hidden.generation != store_->generation) return;
    put(store_->counts, pair_key(tip, none, (std::uint64_t{hidden.id} << 32) ^ cap), count, store_->changes);
}

std::optional<std::vector<std::uint64_t>> AnswerCache::holders(const git_oid& asked, TipList tips) const {
    git_oid none{};
    std::lock_guard guard(store_->mutex);
    if (tips.generation != store_->generation) return std::nullopt;
    auto found = store_->holders.map.find(pair_key(asked, none, std::uint64_t{tips.id} << 32));
    if (found == store_->holders.map.end()) return std::nullopt;
    return found->second;
}

void AnswerCache::cache_holders(const git_oid& asked, TipList tips, std::vector<std::uint64_t> bits) const {
    git_oid none{};
    std::lock_guard guard(store_->mutex);
    // The bits were computed for a list whose place is gone, so they are dropped rather than
    // stored under another list's place.
    if (tips.generation != store_->generation) return;
    store_->holders.put(pair_key(asked, none, std::uint64_t{tips.id} << 32), std::move(bits));
    ++store_->changes;
}

void AnswerCache::cache_on_disk(git_repository* repo) const {
    auto path = cache_file_of(repo, answers_kind);
    if (!path) return;
    std::string bytes;
    {
        std::lock_guard guard(store_->mutex);
        // Lookups alone, or new places without an answer, cause no write.
        if (store_->changes == 0) return;
        bytes = encode_answers(*store_, git_repository_commondir(repo));
        // Reset under the same lock as the encoding, so an answer added while the file is being
        // written counts towards the next one.
        store_->changes = 0;
    }
    if (bytes.size() <= largest_answers_file) write_cache_file(*path, bytes);
}

// Empties the list of this process only: an AnswerCache already handed out keeps its store, and
// files on disk stay.
void forget_cached_answers() {
    if (auto list = histories().lock()) (*list)->clear();
}

}  // namespace morvik::git
