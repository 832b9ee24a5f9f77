// A repository opened for one call with what opening it read cached between calls: mapping a large
// pack and its index again on every call costs more than the call's own work, and parsing the
// configuration of every level a good part of a small call. The object database is cached for its
// object folder while the pack folder, the alternates and the commit-graph files keep their
// stamps, and is lent to one repository at a time; the opened repository, with nothing but its
// configuration, is cached for its path text while its configuration files (every level, the
// included ones, the generated ones), HEAD and the links that lead to it keep theirs.
#pragma once

#include <git2.h>

#include <memory>
#include <string>

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// A cached object database on loan, handed back when the loan is gone.
class ObjectDatabaseLoan {
public:
    struct Folder;
    ObjectDatabaseLoan() = default;
    ObjectDatabaseLoan(std::shared_ptr<Folder> folder, Odb odb, std::uint64_t generation);
    ObjectDatabaseLoan(ObjectDatabaseLoan&&) noexcept = default;
    ObjectDatabaseLoan& operator=(ObjectDatabaseLoan&&) noexcept;
    ~ObjectDatabaseLoan();

    git_odb* get() const { return odb_.get(); }

private:
    void give_back();
    std::shared_ptr<Folder> folder_;
    Odb odb_;
    std::uint64_t generation_ = 0;
};

class CachedRepository {
public:
    struct Opening;

    // Opens `path` as open_repo_at does (a cached opening of the path while its files stand still),
    // with the cached object database of its object folder (made on first use, made again once its
    // files changed; the repository's own when none can be opened). Errors: those of open_repo_at.
    static Result<CachedRepository> open(const std::string& path);

    CachedRepository(CachedRepository&&) noexcept = default;
    CachedRepository& operator=(CachedRepository&&) = delete;
    ~CachedRepository();

    git_repository* get() const { return repo_.get(); }

private:
    CachedRepository(std::shared_ptr<Opening> opening, std::uint64_t generation, ObjectDatabaseLoan loan,
                     Repository repo)
        : opening_(std::move(opening)),
          generation_(generation),
          loan_(std::move(loan)),
          repo_(std::move(repo)) {}
    std::shared_ptr<Opening> opening_;
    std::uint64_t generation_ = 0;
    ObjectDatabaseLoan loan_;  // declared before the repository: handed back after it let it go
    Repository repo_;
};

// Forgets every cached opening (the object databases stay).
void forget_cached_openings();

}  // namespace morvik::git
