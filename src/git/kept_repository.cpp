// The kept object databases, by canonical object folder, the folders used last first. Each folder
// keeps the stamps its databases were opened under; a loan made under other stamps is not taken
// back, so no database outlives the pack files it mapped.
#include "git/kept_repository.hpp"

#include <git2/sys/repository.h>

#include <array>
#include <filesystem>
#include <list>
#include <mutex>
#include <vector>

#include "git/file_stamp.hpp"
#include "git/open_repo.hpp"
#include "git/repository_folder_key.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t kept_folders = 8;
// As many as calls for one repository can run at once on the blocking pool.
constexpr std::size_t kept_per_folder = 4;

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

std::mutex kept_mutex;
std::list<std::shared_ptr<ObjectDatabaseLoan::Folder>> kept;  // used last first

// The folder's entry, current for these stamps; its idle databases, when they were opened under
// other stamps, are moved to `stale` to be closed outside the lock.
std::shared_ptr<ObjectDatabaseLoan::Folder> folder_for(const std::string& objects,
                                                       std::vector<FileStamp> stamps,
                                                       std::vector<Odb>& stale) {
    for (auto at = kept.begin(); at != kept.end(); ++at) {
        if ((*at)->objects != objects) continue;
        kept.splice(kept.begin(), kept, at);
        auto& folder = kept.front();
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
    kept.push_front(folder);
    if (kept.size() > kept_folders) {
        std::move(kept.back()->idle.begin(), kept.back()->idle.end(), std::back_inserter(stale));
        kept.back()->idle.clear();
        kept.pop_back();
    }
    return folder;
}

// The other kept folders whose files changed (a repack, a repository deleted) let their idle
// databases go now rather than when next asked for, so that no pack stays mapped once it is gone.
void let_go_of_changed_folders(const std::string& asked) {
    std::vector<std::pair<std::shared_ptr<ObjectDatabaseLoan::Folder>, std::vector<FileStamp>>> others;
    {
        std::lock_guard guard(kept_mutex);
        for (const auto& folder : kept)
            if (folder->objects != asked && !folder->idle.empty())
                others.emplace_back(folder, std::vector<FileStamp>{});
    }
    for (auto& [folder, stamps] : others) stamps = stamps_of(folder->objects);  // `objects` never changes
    std::vector<Odb> stale;                                                     // closed outside the lock
    std::lock_guard guard(kept_mutex);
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
ObjectDatabaseLoan lend_kept_objects(git_repository* repo) {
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
        std::lock_guard guard(kept_mutex);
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
        std::lock_guard guard(kept_mutex);
        if (folder_->generation == generation_ && folder_->idle.size() < kept_per_folder)
            folder_->idle.push_back(std::move(odb_));
        else
            closing = std::move(odb_);
    }
    folder_.reset();
}

Result<KeptRepository> KeptRepository::open(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    ObjectDatabaseLoan loan = lend_kept_objects(repo->get());
    return KeptRepository(std::move(loan), std::move(*repo));
}

}  // namespace morvik::git
