// The cached object databases, by canonical object folder, and the cached openings, by path text; the
// ones used last first. Each keeps the stamps its databases or repositories were opened under; a
// loan made under other stamps is not taken back, so no database outlives the pack files it
// mapped and no repository the configuration it parsed.
#include "git/cache/cached_repository.hpp"

#include <git2/sys/repository.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "git/base/file_stamp.hpp"
#include "git/cache/reference_stamps.hpp"
#include "git/opening/config_search_path.hpp"
#include "git/opening/generated_config.hpp"
#include "git/opening/open_repo.hpp"
#include "git/opening/plain_git_files.hpp"
#include "git/opening/repository_folder_key.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t cached_folders = 8;
// As many as calls for one repository can run at once on the blocking pool.
constexpr std::size_t cached_per_folder = 4;

// What a database reads once and keeps: the pack list, the alternates, the commit-graph.
constexpr std::array<const char*, 4> watched_files = {"pack", "info/alternates", "info/commit-graph",
                                                      "info/commit-graphs/commit-graph-chain"};

std::vector<FileStamp> stamps_of(const std::string& objects) {
    std::vector<FileStamp> stamps;
    for (const char* file : watched_files) stamps.push_back(stamp_of(objects + "/" + file));
    return stamps;
}

}  // namespace

struct ObjectDatabaseLoan::Folder {
    std::string objects;  // the canonical object folder
    std::vector<FileStamp> stamps;
    std::uint64_t generation = 0;  // counts the changes of `stamps`
    std::vector<Odb> idle;
};

namespace {

std::mutex cache_mutex;
std::list<std::shared_ptr<ObjectDatabaseLoan::Folder>> cached;  // used last first

// The folder's entry, current for these stamps; its idle databases, when they were opened under
// other stamps, are moved to `stale` to be closed outside the lock.
std::shared_ptr<ObjectDatabaseLoan::Folder> folder_for(const std::string& objects,
                                                       std::vector<FileStamp> stamps,
                                                       std::vector<Odb>& stale) {
    for (auto at = cached.begin(); at != cached.end(); ++at) {
        if ((*at)->objects != objects) continue;
        cached.splice(cached.begin(), cached, at);
        auto& folder = cached.front();
        if (folder->stamps != stamps) {
            folder->stamps = std::move(stamps);
            ++folder->generation;
            std::move(folder->idle.begin(), folder->idle.end(), std::back_inserter(stale));
            folder->idle.clear();
        }
        return folder;
    }
    auto folder = std::make_shared<ObjectDatabaseLoan::Folder>();
    folder->objects = objects;
    folder->stamps = std::move(stamps);
    cached.push_front(folder);
    if (cached.size() > cached_folders) {
        std::move(cached.back()->idle.begin(), cached.back()->idle.end(), std::back_inserter(stale));
        cached.back()->idle.clear();
        cached.pop_back();
    }
    return folder;
}

// The other cached folders whose files changed (a repack, a repository deleted) let their idle
// databases go now rather than when next asked for, so that no pack stays mapped once it is gone.
void let_go_of_changed_folders(const std::string& asked) {
    std::vector<std::pair<std::shared_ptr<ObjectDatabaseLoan::Folder>, std::vector<FileStamp>>> others;
    {
        std::lock_guard guard(cache_mutex);
        for (const auto& folder : cached)
            if (folder->objects != asked && !folder->idle.empty())
                others.emplace_back(folder, std::vector<FileStamp>{});
    }
    for (auto& [folder, stamps] : others) stamps = stamps_of(folder->objects);  // `objects` never changes
    std::vector<Odb> stale;                                                     // closed outside the lock
    std::lock_guard guard(cache_mutex);
    for (auto& [folder, stamps] : others) {
        if (folder->stamps == stamps) continue;
        folder->stamps = std::move(stamps);
        ++folder->generation;
        std::move(folder->idle.begin(), folder->idle.end(), std::back_inserter(stale));
        folder->idle.clear();
    }
}

// A database that cannot be opened or set leaves the repository its own, which then answers
// libgit2's error where an object is read, as before.
ObjectDatabaseLoan lend_cached_objects(git_repository* repo) {
    std::string objects =
        repository_folder_key(std::filesystem::path(git_repository_commondir(repo)) / "objects");
    let_go_of_changed_folders(objects);
    // Read before the database opens: a change after this makes the next call open another.
    std::vector<FileStamp> stamps = stamps_of(objects);
    std::vector<Odb> stale;
    std::shared_ptr<ObjectDatabaseLoan::Folder> folder;
    std::uint64_t generation = 0;
    Odb odb;
    {
        std::lock_guard guard(cache_mutex);
        folder = folder_for(objects, std::move(stamps), stale);
        generation = folder->generation;
        if (!folder->idle.empty()) {
            odb = std::move(folder->idle.back());
            folder->idle.pop_back();
        }
    }
    stale.clear();
    if (!odb) {
        git_odb* raw = nullptr;
        if (git_odb_open(&raw, objects.c_str()) < 0) {
            git_error_clear();
            return {};
        }
        odb.reset(raw);
    }
    if (git_repository_set_odb(repo, odb.get()) < 0) {
        git_error_clear();
        return {};
    }
    return ObjectDatabaseLoan(std::move(folder), std::move(odb), generation);
}

}  // namespace

ObjectDatabaseLoan::ObjectDatabaseLoan(std::shared_ptr<Folder> folder, Odb odb, std::uint64_t generation)
    : folder_(std::move(folder)), odb_(std::move(odb)), generation_(generation) {}

ObjectDatabaseLoan& ObjectDatabaseLoan::operator=(ObjectDatabaseLoan&& other) noexcept {
    if (this != &other) {
        give_back();
        folder_ = std::move(other.folder_);
        odb_ = std::move(other.odb_);
        generation_ = other.generation_;
    }
    return *this;
}

ObjectDatabaseLoan::~ObjectDatabaseLoan() {
    give_back();
}

void ObjectDatabaseLoan::give_back() {
    if (!folder_ || !odb_) return;
    Odb closing;  // closed outside the lock
    {
        std::lock_guard guard(cache_mutex);
        if (folder_->generation == generation_ && folder_->idle.size() < cached_per_folder)
            folder_->idle.push_back(std::move(odb_));
        else
            closing = std::move(odb_);
    }
    folder_.reset();
}

namespace {

// What a repository was opened under: the stamps of its opening's files, the configuration files
// libgit2's search paths name and the generated files attached.
struct OpenedUnder {
    std::vector<FileStamp> stamps;
    std::vector<std::filesystem::path> levels;
    std::optional<GeneratedFiles> generated;
    friend bool operator==(const OpenedUnder&, const OpenedUnder&) = default;
};

OpenedUnder opened_under(const StampPlan& plan) {
    return {take_stamps(plan), config_level_files(), generated_files_for(plan.config_folder)};
}

}  // namespace

struct CachedRepository::Opening {
    std::string path;
    StampPlan plan;  // fixed when made
    OpenedUnder under;
    bool settled = false;          // `under` settled when taken: only then is a later change seen
    std::uint64_t generation = 0;  // counts the changes of `under`
    std::vector<Repository> idle;
};

namespace {

constexpr std::size_t cached_paths = 8;

std::mutex openings_mutex;
std::list<std::shared_ptr<CachedRepository::Opening>> openings;  // used last first

std::shared_ptr<CachedRepository::Opening> find_opening(const std::string& path) {
    std::lock_guard guard(openings_mutex);
    for (auto at = openings.begin(); at != openings.end(); ++at)
        if ((*at)->path == path) {
            openings.splice(openings.begin(), openings, at);
            return openings.front();
        }
    return nullptr;
}

void add_opening(std::shared_ptr<CachedRepository::Opening> opening, std::vector<Repository>& stale) {
    std::lock_guard guard(openings_mutex);
    std::erase_if(openings, [&](const auto& o) {
        if (o->path != opening->path) return false;
        std::move(o->idle.begin(), o->idle.end(), std::back_inserter(stale));
        o->idle.clear();
        return true;
    });
    openings.push_front(std::move(opening));
    if (openings.size() > cached_paths) {
        std::move(openings.back()->idle.begin(), openings.back()->idle.end(), std::back_inserter(stale));
        openings.back()->idle.clear();
        openings.pop_back();
    }
}

// An idle repository of the opening when its files stand as they did, and the generation a
// repository opened now is cached under.
std::pair<Repository, std::uint64_t> take_idle(CachedRepository::Opening& opening,
                                               std::vector<Repository>& stale) {
    auto taken = std::chrono::system_clock::now();
    OpenedUnder now = opened_under(opening.plan);  // stamped outside the lock
    bool settled = stamps_are_settled(now.stamps, taken);
    std::lock_guard guard(openings_mutex);
    if (opening.under != now || !settled) {
        opening.under = std::move(now);
        opening.settled = settled;
        ++opening.generation;
        std::move(opening.idle.begin(), opening.idle.end(), std::back_inserter(stale));
        opening.idle.clear();
        return {Repository{}, opening.generation};
    }
    opening.settled = true;
    if (opening.idle.empty()) return {Repository{}, opening.generation};
    Repository repo = std::move(opening.idle.back());
    opening.idle.pop_back();
    return {std::move(repo), opening.generation};
}

}  // namespace

CachedRepository::~CachedRepository() {
    if (!opening_ || !repo_) return;
    // Everything but the configuration goes: the caches, the index lent, the object database
    // (handed back after this), the references' database.
    git_config* raw = nullptr;
    if (git_repository_config(&raw, repo_.get()) < 0) {
        git_error_clear();
        return;
    }
    Config config(raw);
    git_repository__cleanup(repo_.get());
    git_repository_set_config(repo_.get(), config.get());
    Repository closing;  // closed outside the lock
    {
        std::lock_guard guard(openings_mutex);
        if (opening_->generation == generation_ && opening_->settled &&
            opening_->idle.size() < cached_per_folder)
            opening_->idle.push_back(std::move(repo_));
        else
            closing = std::move(repo_);
    }
}

// The first opening of a path is not cached: it was read before its stamps were taken. The next
// one, opened after its stamps were found unchanged, is.
Result<CachedRepository> CachedRepository::open(const std::string& path) {
    std::vector<Repository> stale;  // closed outside the lock
    std::shared_ptr<Opening> opening;
    std::uint64_t generation = 0;
    Repository repo;
    // Checked on every call, as opening does: a FIFO put in place of HEAD makes libgit2 wait.
    if (!path.empty() && require_plain_git_files(path))
        if ((opening = find_opening(path))) std::tie(repo, generation) = take_idle(*opening, stale);
    stale.clear();
    if (!repo) {
        auto opened = open_repo_at(path);
        if (!opened) return std::unexpected(opened.error());
        repo = std::move(*opened);
        if (!opening) {
            opening = std::make_shared<Opening>();
            opening->path = path;
            opening->plan = opening_plan_of(repo.get(), path);
            opening->under = opened_under(opening->plan);
            opening->generation = 1;  // the repository at hand, of generation 0, was read before
            add_opening(opening, stale);
            stale.clear();
        }
    }
    ObjectDatabaseLoan loan = lend_cached_objects(repo.get());
    return CachedRepository(std::move(opening), generation, std::move(loan), std::move(repo));
}

void forget_cached_openings() {
    std::vector<Repository> stale;
    std::lock_guard guard(openings_mutex);
    for (auto& opening : openings) {
        ++opening->generation;
        std::move(opening->idle.begin(), opening->idle.end(), std::back_inserter(stale));
    }
    openings.clear();
}

}  // namespace morvik::git
