// Checked-out submodules whose place a checkout gives to something else: libgit2 deletes such a
// submodule's whole folder, with the work in it, where git leaves the folder (the target holds
// nothing there, or a folder) and deletes it only where a file or link takes its place.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// How the checkout after the set-aside writes: refusing over the user's changes, or over them.
enum class CheckoutWrites { Safely, Forced };

// The index's checked-out submodules (a folder holding ".git") that the target holds as nothing
// or as a folder, renamed beside themselves for the length of a checkout, and put back when it
// goes: into their free place, or among the files the checkout wrote into the folder there (a
// file of the target meeting one of a clean submodule's own keeps the target's, as git does).
class SubmodulesAside {
public:
    // `only`, when given, limits the submodules looked at to those paths. Errors, before anything
    // moves: with `Safely`, "your local changes would be overwritten by {operation}: {paths} —
    // commit them first" for a submodule with work of its own (changed or untracked files, or its
    // repository inside its folder) whose place the target takes, and for the target's paths that
    // meet a submodule's files; with `Forced`, "{path} is a submodule with work of its own, which
    // {operation} would delete: commit or stash it there first. Nothing was changed." where a file
    // or link takes its place or a target's file meets one of its files; "could not set aside
    // {path}: {cause}"; libgit2's text.
    static Result<SubmodulesAside> set_aside(git_repository* repo, const std::filesystem::path& work,
                                             git_tree* target, const std::string& operation,
                                             CheckoutWrites writes,
                                             const std::vector<std::string>* only = nullptr);

    // The refusals of set_aside alone, nothing moved: for an operation that writes records
    // before its checkout (a stash), so that a refusal finds nothing changed.
    static Status check(git_repository* repo, const std::filesystem::path& work, git_tree* target,
                        const std::string& operation, CheckoutWrites writes);

    SubmodulesAside(SubmodulesAside&& other) noexcept;
    SubmodulesAside& operator=(SubmodulesAside&&) = delete;
    SubmodulesAside(const SubmodulesAside&) = delete;
    ~SubmodulesAside();

private:
    struct Moved {
        std::string path;              // the submodule's place
        std::filesystem::path folder;  // where it waits, beside its place
    };
    explicit SubmodulesAside(std::filesystem::path work) : work_(std::move(work)) {}
    void put_back() noexcept;

    std::filesystem::path work_;
    std::vector<Moved> moved_;
};

}  // namespace morvik::git
