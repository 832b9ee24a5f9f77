// A repository opened for one call with an object database kept between calls: mapping a large
// pack and its index again on every call costs more than the call's own work. The database is
// kept for its object folder while the pack folder, the alternates and the commit-graph files keep
// their stamps, and is lent to one repository at a time.
#pragma once

#include <git2.h>

#include <memory>
#include <string>

#include "core/result.hpp"
#include "git/handles.hpp"

namespace morvik::git {

// A kept object database on loan, handed back when the loan is gone.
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

class KeptRepository {
public:
    // Opens `path` as open_repo_at does, with the kept object database of its object folder (made
    // on first use, made again once its files changed; the repository's own when none can be
    // opened). Errors: those of open_repo_at.
    static Result<KeptRepository> open(const std::string& path);

    git_repository* get() const { return repo_.get(); }

private:
    KeptRepository(ObjectDatabaseLoan loan, Repository repo)
        : loan_(std::move(loan)), repo_(std::move(repo)) {}
    ObjectDatabaseLoan loan_;  // declared first: handed back after the repository let it go
    Repository repo_;
};

}  // namespace morvik::git
