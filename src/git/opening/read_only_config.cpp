// An in-memory, read-only libgit2 configuration backend holding the entries of one file.
#include "git/opening/read_only_config.hpp"

#include <git2/sys/config.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/bounded_config_files.hpp"

namespace morvik::git {

namespace {

// An owned copy of one libgit2 entry: the texts that git_config_next hands out belong to its
// iterator and do not outlast the reading.
struct StoredEntry {
    std::string name;  // as libgit2 normalises it: section and name in lower case
    // None for a key written without "=", which libgit2 reports as a null value; that is not the
    // same as an empty string.
    std::optional<std::string> value;
    unsigned int include_depth = 0;
};

using Entries = std::shared_ptr<const std::vector<StoredEntry>>;

struct BackendState {
    // Shared and constant, so snapshots, iterators and entries handed out use one list without
    // copying it, whichever of them is freed first.
    Entries entries;
    // Only a starting value: backend_open stores the real level when libgit2 adds the backend to a
    // configuration.
    git_config_level_t level = GIT_CONFIG_LEVEL_APP;
};

// libgit2 sees the first member; the rest stays ours. Plain structs, so that the cast back is sound.
struct BackendBox {
    git_config_backend parent;
    BackendState* state;
};

struct IteratorState {
    Entries entries;
    // These point into the texts of `entries`, which the share held above keeps alive.
    std::vector<git_config_entry> views;
    std::size_t next = 0;
};

// Laid out like BackendBox, with libgit2's struct first, for the same cast back.
struct IteratorBox {
    git_config_iterator parent;
    IteratorState* state;
};

// An entry handed out by `get`, freed by the caller through git_config_entry_free. Its texts
// stay those of the backend: libgit2 hands a snapshot's value out after freeing the entry, so it
// must live as long as the backend does.
struct HeldEntry {
    git_config_entry entry{};
    Entries entries;
};

// Valid only for a backend made by new_backend; any other pointer would be cast to a box it does
// not lie in.
BackendState& state_of(git_config_backend* backend) {
    return *reinterpret_cast<BackendBox*>(backend)->state;
}

// Borrows the stored texts, so the result must not outlive them. Its free callback stays null;
// backend_get sets one for the entries it gives away.
git_config_entry view_of(const StoredEntry& stored, git_config_level_t level) {
    git_config_entry view{};
    view.name = stored.name.c_str();
    view.value = stored.value ? stored.value->c_str() : nullptr;
    view.include_depth = stored.include_depth;
    view.level = level;
    return view;
}

// Sets a message besides the code, so that the caller's error text names the reason.
int refuse_write() {
    git_error_set_str(GIT_ERROR_CONFIG, "a generated configuration file is read-only");
    return GIT_ERROR;
}

// The entries were read before the backend was made, so opening touches no file and only records
// the level that later entries report.
int backend_open(git_config_backend* backend, git_config_level_t level, const git_repository*) {
    state_of(backend).level = level;
    return 0;
}

int backend_get(git_config_backend* backend, const char* key, git_config_entry** out) {
    const auto& state = state_of(backend);
    // As libgit2's file backend does, a key set several times answers its last value.
    for (auto it = state.entries->rbegin(); it != state.entries->rend(); ++it) {
        // An exact comparison is enough, as libgit2 normalises the key it looks up in the same way
        // as the stored names.
        if (it->name != key) continue;
        auto* held = new HeldEntry{view_of(*it, state.level), state.entries};
        // The free callback receives only the entry; the payload leads it back to the whole
        // HeldEntry, whose deletion also drops its share of the list.
        held->entry.payload = held;
        held->entry.free = [](git_config_entry* e) { delete static_cast<HeldEntry*>(e->payload); };
        *out = &held->entry;
        return 0;
    }
    // This code, unlike other errors, lets libgit2 go on to the configuration's lower levels.
    return GIT_ENOTFOUND;
}

int backend_set(git_config_backend*, const char*, const char*) {
    return refuse_write();
}
int backend_set_multivar(git_config_backend*, const char*, const char*, const char*) {
    return refuse_write();
}
int backend_del(git_config_backend*, const char*) {
    return refuse_write();
}
int backend_del_multivar(git_config_backend*, const char*, const char*) {
    return refuse_write();
}
// A lock begins a transaction of writes, so it is refused as they are.
int backend_lock(git_config_backend*) {
    return refuse_write();
}
int backend_unlock(git_config_backend*, int) {
    return refuse_write();
}

// The entry stays the iterator's: callers must not free it or use it after the iterator is gone.
int iterator_next(git_config_entry** out, git_config_iterator* iterator) {
    auto& state = *reinterpret_cast<IteratorBox*>(iterator)->state;
    if (state.next >= state.views.size()) return GIT_ITEROVER;
    *out = &state.views[state.next++];
    return 0;
}

void iterator_free(git_config_iterator* iterator) {
    auto* box = reinterpret_cast<IteratorBox*>(iterator);
    delete box->state;
    delete box;
}

int backend_iterator(git_config_iterator** out, git_config_backend* backend) {
    const auto& backend_state = state_of(backend);
    auto* state = new IteratorState{backend_state.entries, {}, 0};
    // All views are made before the first step, so the vector never grows while a caller holds a
    // pointer into it.
    for (const auto& stored : *state->entries) state->views.push_back(view_of(stored, backend_state.level));
    auto* box = new IteratorBox{{}, state};
    box->parent.backend = backend;
    box->parent.next = iterator_next;
    box->parent.free = iterator_free;
    *out = &box->parent;
    return 0;
}

// Drops only this backend's share of the list; snapshots and iterators made from it keep theirs.
void backend_free(git_config_backend* backend) {
    auto* box = reinterpret_cast<BackendBox*>(backend);
    delete box->state;
    delete box;
}

git_config_backend* new_backend(Entries entries);

// The list cannot change, so sharing it already is a snapshot. The new backend gets its level when
// libgit2 opens it in the snapshot configuration.
int backend_snapshot(git_config_backend** out, git_config_backend* backend) {
    *out = new_backend(state_of(backend).entries);
    return 0;
}

git_config_backend* new_backend(Entries entries) {
    auto* box = new BackendBox{{}, new BackendState{std::move(entries)}};
    // Must come before the assignments below, since it overwrites the whole struct while setting
    // the version libgit2 checks.
    git_config_init_backend(&box->parent, GIT_CONFIG_BACKEND_VERSION);
    // libgit2 passes over a backend with this flag when it looks for one to write to; the refusing
    // callbacks answer a write that arrives anyway.
    box->parent.readonly = 1;
    box->parent.open = backend_open;
    box->parent.get = backend_get;
    box->parent.set = backend_set;
    box->parent.set_multivar = backend_set_multivar;
    box->parent.del = backend_del;
    box->parent.del_multivar = backend_del_multivar;
    box->parent.iterator = backend_iterator;
    box->parent.snapshot = backend_snapshot;
    box->parent.lock = backend_lock;
    box->parent.unlock = backend_unlock;
    box->parent.free = backend_free;
    return &box->parent;
}

// Lets libgit2 parse the file in a temporary configuration of its own, then copies the entries out
// in file order, which backend_get relies on to find the last value.
Result<Entries> read_entries(const std::filesystem::path& file) {
    if (auto bounded = require_bounded_config_file(file); !bounded) return fail(bounded.error());
    git_config* raw = nullptr;
    if (int rc = git_config_open_ondisk(&raw, file.c_str()); rc < 0) return fail(take_git_error(rc).text());
    Config config{raw};
    git_config_iterator* raw_iterator = nullptr;
    if (int rc = git_config_iterator_new(&raw_iterator, config.get()); rc < 0)
        return fail(take_git_error(rc).text());
    ConfigIterator iterator{raw_iterator};
    auto entries = std::make_shared<std::vector<StoredEntry>>();
    git_config_entry* entry = nullptr;
    int rc = 0;
    while ((rc = git_config_next(&entry, iterator.get())) == 0) {
        entries->push_back({entry->name,
                            entry->value ? std::optional<std::string>(entry->value) : std::nullopt,
                            entry->include_depth});
    }
    // The loop ends on any non-zero code; only GIT_ITEROVER means the list is complete, and a
    // partial one is dropped.
    if (rc != GIT_ITEROVER) return fail(take_git_error(rc).text());
    return Entries(std::move(entries));
}

}  // namespace

Status add_read_only_file(git_config* config, const std::filesystem::path& file, git_config_level_t level,
                          const git_repository* repo) {
    auto entries = read_entries(file);
    if (!entries) return std::unexpected(entries.error());
    git_config_backend* backend = new_backend(std::move(*entries));
    // The final 1 forces the replacement of a backend already at this level. On success the
    // configuration owns the new one; on failure it is still ours to free.
    if (int rc = git_config_add_backend(config, backend, level, repo, 1); rc < 0) {
        auto error = take_git_error(rc);
        backend->free(backend);
        return fail(error.text());
    }
    return {};
}

}  // namespace morvik::git
