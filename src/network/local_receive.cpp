// A local push: the objects in a quarantine, the receive hooks, then the references.
#include "network/local_receive.hpp"

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/libgit2_init.hpp"
#include "network/local_source.hpp"
#include "network/receive_hook.hpp"

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

// Carries out a push to a repository on this machine, doing the receiving side's work in this
// process. One object handles one reference: find reads the receiver's folders, hooks and rules,
// and prepare works out the reference name with its old and new ids, which the later calls all
// read. After that, admit brings in the objects and asks the hooks and rules, move_reference
// changes the reference, and announce runs the hooks that only report. Objects wait in a temporary
// folder until the pre-receive hook and the rules have accepted them, so a refusal up to there
// leaves none behind.
constexpr std::array hook_names{"pre-receive", "update", "post-receive", "post-update"};
// Stands for "no reference", as in git's own hook input: as the old id it means a creation, as the
// new id a deletion.
const std::string zero_id(GIT_OID_HEXSZ, '0');

std::string libgit2_failure(int rc) {
    return git::take_git_error(rc).text();
}

// "core.hooksPath" (relative to the git folder, where these hooks run), else the hooks folder.
fs::path hooks_folder(git_repository* repo, const fs::path& git_dir) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) == 0) {
        git::Config config{raw};
        const char* value = nullptr;
        // Joining with an absolute path replaces the left side, so "/srv/hooks" is used as it is,
        // while "my-hooks" lands inside the git folder. The value belongs to the snapshot and is
        // copied into the path before the snapshot is freed.
        if (git_config_get_string(&value, config.get(), "core.hookspath") == 0 && *value)
            return git_dir / value;
    }
    git_error_clear();
    return fs::path{git_repository_commondir(repo)} / "hooks";
}

std::string target_text(git_repository* repo, const std::string& refname) {
    git_oid id;
    // The empty name comes from a deletion such as ":refs/heads/old", whose source side is blank.
    // It gives the zero id, as does a name that doesn't resolve.
    if (refname.empty() || git_reference_name_to_id(&id, repo, refname.c_str()) < 0) {
        git_error_clear();
        return zero_id;
    }
    return git::oid_text(id);
}

// The objects the receiving repository lacks for the new tip, as one pack in `folder`: the new
// tip's history without what the receiver's references already reach.
Status write_pack(git_repository* local, git_repository* receiver, const git_oid& tip,
                  const fs::path& folder) {
    git_packbuilder* pb_raw = nullptr;
    if (int rc = git_packbuilder_new(&pb_raw, local); rc < 0) return fail(libgit2_failure(rc));
    git::Packbuilder pb{pb_raw};
    git_revwalk* walk_raw = nullptr;
    if (int rc = git_revwalk_new(&walk_raw, local); rc < 0) return fail(libgit2_failure(rc));
    git::Revwalk walk{walk_raw};
    git_odb* odb_raw = nullptr;
    if (int rc = git_repository_odb(&odb_raw, local); rc < 0) return fail(libgit2_failure(rc));
    git::Odb odb{odb_raw};
    git_object_t type = GIT_OBJECT_INVALID;
    std::size_t size = 0;
    if (int rc = git_odb_read_header(&size, &type, odb.get(), &tip); rc < 0) return fail(libgit2_failure(rc));
    // The walk below yields commits and what they contain, not the tag object that points at them,
    // so an annotated tag is added by itself.
    if (type == GIT_OBJECT_TAG)
        if (int rc = git_packbuilder_insert(pb.get(), &tip, nullptr); rc < 0)
            return fail(libgit2_failure(rc));
    if (type == GIT_OBJECT_COMMIT || type == GIT_OBJECT_TAG) {
        if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(libgit2_failure(rc));
        git::StrArray names;
        // The receiver's tips are hidden only when their objects exist here as well, because the
        // walk runs in the sending repository and can't start from a commit it doesn't have. A tip
        // that is skipped only makes the pack larger.
        if (git_reference_list(&names.raw, receiver) == 0) {
            for (std::size_t i = 0; i < names.raw.count; ++i) {
                git_oid known;
                if (git_reference_name_to_id(&known, receiver, names.raw.strings[i]) == 0 &&
                    git_odb_exists(odb.get(), &known))
                    (void)git_revwalk_hide(walk.get(), &known);  // a tag of a tree or a blob hides nothing
            }
        }
        git_error_clear();
        if (int rc = git_packbuilder_insert_walk(pb.get(), walk.get()); rc < 0)
            return fail(libgit2_failure(rc));
    } else if (int rc = git_packbuilder_insert_recur(pb.get(), &tip, nullptr); rc < 0) {
        // A tag that names a tree or a blob directly has no history to walk, so the object is
        // packed with all it contains.
        return fail(libgit2_failure(rc));
    }
    // The receiver may already reach everything, for example when a new branch is put on a commit
    // it has. No file is written then, and there is nothing to move later.
    if (git_packbuilder_object_count(pb.get()) == 0) return {};
    if (int rc = git_packbuilder_write(pb.get(), folder.c_str(), 0, nullptr, nullptr); rc < 0)
        return fail(libgit2_failure(rc));
    return {};
}

// git's sending side: the receiver's commit must be here and in the new tip's history (a tag may
// not move at all), else the update would lose what the receiver has.
std::expected<bool, git::GitError> rejection(git_repository* local, const std::string& old_text,
                                             const std::string& new_text, const std::string& refname) {
    // Both ids must be real ones: prepare has already let creations, deletions and forced pushes
    // through, and has answered for equal ids.
    git_oid old_id, new_id;
    git_oid_fromstr(&old_id, old_text.c_str());
    git_oid_fromstr(&new_id, new_text.c_str());
    auto rejected = [](const char* message) {
        return std::unexpected(git::GitError{GIT_ENONFASTFORWARD, GIT_ERROR_REFERENCE, message});
    };
    if (refname.starts_with("refs/tags/")) return rejected("the remote's tag already exists");
    git_odb* odb_raw = nullptr;
    if (int rc = git_repository_odb(&odb_raw, local); rc < 0) return std::unexpected(git::take_git_error(rc));
    git::Odb odb{odb_raw};
    // The ancestry check needs the receiver's commit in this repository. Without it the histories
    // can't be compared, which gets a message of its own.
    if (!git_odb_exists(odb.get(), &old_id))
        return rejected(
            "cannot push because a reference that you are trying to update on the remote contains commits "
            "that are not present locally.");
    // The call answers 1 for a descendant, 0 for none and a negative code on failure. Anything but
    // 1 rejects, so a failed comparison never counts as a fast-forward.
    if (git_graph_descendant_of(local, &new_id, &old_id) != 1) {
        git_error_clear();
        return rejected("cannot push non-fastforwardable reference");
    }
    return true;
}

// The hook's lines as git shows what the receiving side wrote.
HookOutput as_remote_lines(const HookOutput& output) {
    // The returned function keeps a reference to the output, not a copy, so it must not outlive
    // the caller's object. The uses here finish within the call that was given the output.
    return [&output](const std::string& line) {
        if (output) output("remote: " + line);
    };
}

// The folder the received objects wait in, inside the receiver's objects folder, removed when it goes.
class Quarantine {
public:
    explicit Quarantine(const fs::path& objects) {
        std::string pattern = (objects / "incoming-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in the buffer it is given. On
        // failure the path stays empty, which admit checks for.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Quarantine() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // needs it.
    Quarantine(const Quarantine&) = delete;
    Quarantine& operator=(const Quarantine&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Moves the received packs into the receiver's own pack folder, the index of each after its pack.
Status migrate(const fs::path& quarantine, const fs::path& objects) {
    std::error_code error;
    fs::create_directories(objects / "pack", error);
    // For a deletion the quarantine has no "pack" folder, so the list stays empty and the move
    // succeeds with nothing to do.
    std::vector<fs::path> files;
    for (fs::directory_iterator it{quarantine / "pack", error}, end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    // False sorts before true, so every file that isn't an index comes first: pack-a.idx and
    // pack-a.pack are moved as pack-a.pack, then pack-a.idx. A reader finds a pack through its
    // index, and by then the pack is in place.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return (a.extension() == ".idx") < (b.extension() == ".idx");
    });
    for (const fs::path& file : files) {
        // The quarantine lies inside the same objects folder, so this is normally a plain rename
        // without copying.
        fs::rename(file, objects / "pack" / file.filename(), error);
        if (error)
            return fail(
                fmt::format("cannot move '{}' into the repository: {}", file.string(), error.message()));
    }
    return {};
}

}  // namespace

std::optional<LocalReceive> LocalReceive::find(const std::string& url) {
    auto found = open_local_repository(url);
    if (!found) return std::nullopt;
    git::Repository& repo = found->repo;
    LocalReceive receive;
    receive.git_dir_ = fs::path{git_repository_path(repo.get())};
    receive.hooks_ = hooks_folder(repo.get(), receive.git_dir_);
    receive.bare_ = git_repository_is_bare(repo.get());
    // Looks in the folder set just above, so the order matters. The answer lets admit skip the
    // quarantine for a bare repository without hooks.
    receive.has_hooks_ = std::ranges::any_of(
        hook_names, [&](const char* name) { return find_hook(receive.hooks_, name).has_value(); });
    receive.rules_ = read_receive_rules(repo.get());
    return receive;
}

// Answers true when there is something to push, false when both sides already agree, and an error
// when the update is rejected. "+refs/heads/a:refs/heads/b" is forced, with source a and target b;
// ":refs/heads/b" has an empty source and deletes b; "refs/heads/a" has no colon and uses the same
// name on both sides.
std::expected<bool, git::GitError> LocalReceive::prepare(git_repository* local, const std::string& refspec) {
    const bool forced = refspec.starts_with('+');
    const std::string spec = forced ? refspec.substr(1) : refspec;
    const auto colon = spec.find(':');
    const std::string source = spec.substr(0, colon);
    refname_ = colon == std::string::npos ? source : spec.substr(colon + 1);
    new_id_ = target_text(local, source);
    git_repository* raw = nullptr;
    if (int rc = git_repository_open_bare(&raw, git_dir_.c_str()); rc < 0)
        return std::unexpected(git::take_git_error(rc));
    git::Repository receiver{raw};
    old_id_ = target_text(receiver.get(), refname_);
    // A hidden reference is not shown to the sending side, which has nothing to compare it with.
    if (rules_.hidden.hides(refname_)) return true;
    // Also covers deleting a reference the receiver doesn't have, where both ids are zero.
    if (old_id_ == new_id_) return false;
    // Only an unforced move of an existing reference can lose commits, so creations and deletions
    // skip the ancestry check too.
    if (forced || old_id_ == zero_id || new_id_ == zero_id) return true;
    return rejection(local, old_id_, new_id_, refname_);
}

std::optional<std::string> LocalReceive::judge(git_repository* local, const HookOutput& output) const {
    auto verdict = judge_update(rules_, local, refname_, old_id_, new_id_);
    // The lines are shown before the verdict is returned, so they appear for an accepted update as
    // well as a refused one.
    for (const std::string& line : verdict.lines) as_remote_lines(output)(line);
    return verdict.refusal;
}

// The result has three outcomes: an error when the work itself failed, a text when the push was
// refused, and an empty optional when it may go on.
Result<std::optional<std::string>> LocalReceive::admit(git_repository* local, const HookOutput& output) {
    if (auto refused = hidden_ref_refusal(rules_, refname_)) return refused;
    // libgit2's push sends the objects to a bare repository that has no hook to ask first.
    if (bare_ && !has_hooks_) return judge(local, output);
    git_repository* raw = nullptr;
    if (int rc = git_repository_open_bare(&raw, git_dir_.c_str()); rc < 0) return fail(libgit2_failure(rc));
    git::Repository receiver{raw};
    const fs::path objects = git_dir_ / "objects";
    const std::string git_dir_setting = "GIT_DIR=" + git_dir_.string();

    // Lives until the function returns, so each early return below also discards whatever has not
    // been moved out.
    Quarantine quarantine{objects};
    if (quarantine.path().empty()) return fail(fmt::format("cannot make a folder in '{}'", objects.string()));
    // A deletion brings no objects, yet it still passes through the hooks and the rules below.
    if (new_id_ != zero_id) {
        git_oid tip;
        git_oid_fromstr(&tip, new_id_.c_str());
        std::error_code error;
        fs::create_directory(quarantine.path() / "pack", error);
        if (auto written = write_pack(local, receiver.get(), tip, quarantine.path() / "pack"); !written)
            return fail(written.error());
    }
    if (auto hook = find_hook(hooks_, "pre-receive")) {
        // The hook has to inspect objects the receiver doesn't own yet. Its object directory is
        // therefore the quarantine, with the receiver's real objects as the alternate, and it
        // reads one line with the old id, the new id and the name from its input.
        const HookRun run{*hook,
                          git_dir_,
                          {},
                          {git_dir_setting, "GIT_QUARANTINE_PATH=" + quarantine.path().string(),
                           "GIT_OBJECT_DIRECTORY=" + quarantine.path().string(),
                           "GIT_ALTERNATE_OBJECT_DIRECTORIES=" + objects.string()},
                          fmt::format("{} {} {}\n", old_id_, new_id_, refname_)};
        const HookEnd end = run_receive_hook(run, as_remote_lines(output));
        if (end == HookEnd::Stopped) return fail(std::string{"stopped while the pre-receive hook ran"});
        if (end == HookEnd::Refused) return std::optional<std::string>{"pre-receive hook declined"};
    }
    // Judged while the objects are still in quarantine, so a refusal drops them with the folder.
    if (auto refused = judge(local, output)) return refused;
    // The reference is about to move: the objects must be where every reader finds them.
    if (auto moved = migrate(quarantine.path(), objects); !moved) return fail(moved.error());
    if (auto hook = find_hook(hooks_, "update")) {
        // Gets the reference as arguments rather than on its input, and needs no quarantine
        // settings because the packs have been moved. For the same reason, a refusal by this hook
        // does not take the packs back.
        const HookRun run{*hook, git_dir_, {refname_, old_id_, new_id_}, {git_dir_setting}, ""};
        const HookEnd end = run_receive_hook(run, as_remote_lines(output));
        if (end == HookEnd::Stopped) return fail(std::string{"stopped while the update hook ran"});
        if (end == HookEnd::Refused) return std::optional<std::string>{"hook declined"};
    }
    return std::optional<std::string>{};
}

// Returns nothing on success. The ids come from prepare, and hooks may have run since, so each
// branch makes sure the reference is still as it was then; this holds for forced pushes too.
std::optional<git::GitError> LocalReceive::move_reference() const {
    git_repository* raw = nullptr;
    if (int rc = git_repository_open_bare(&raw, git_dir_.c_str()); rc < 0) return git::take_git_error(rc);
    git::Repository receiver{raw};
    git_oid old_id, new_id;
    git_oid_fromstr(&old_id, old_id_.c_str());
    git_oid_fromstr(&new_id, new_id_.c_str());
    git_reference* ref_raw = nullptr;
    int rc = 0;
    if (new_id_ == zero_id) {
        rc = git_reference_lookup(&ref_raw, receiver.get(), refname_.c_str());
        git::Reference ref{ref_raw};
        const git_oid* current = rc == 0 ? git_reference_target(ref.get()) : nullptr;
        // Deleting takes no expected id, so the current target is compared by hand first. A
        // symbolic reference has no direct target and counts as moved.
        if (rc == 0 && !(current && git_oid_equal(current, &old_id)))
            return git::GitError{GIT_EMODIFIED, GIT_ERROR_REFERENCE,
                                 fmt::format("'{}' moved while it was pushed to", refname_)};
        if (rc == 0) rc = git_reference_delete(ref.get());
    } else {
        // A creation passes 0 for force, so it fails if someone else made the reference in the
        // meantime. An update has to overwrite, so it passes 1, and the old id makes it fail if
        // the reference moved.
        rc = old_id_ == zero_id
                 ? git_reference_create(&ref_raw, receiver.get(), refname_.c_str(), &new_id, 0, "push")
                 : git_reference_create_matching(&ref_raw, receiver.get(), refname_.c_str(), &new_id, 1,
                                                 &old_id, "push");
        git::Reference created{ref_raw};
    }
    if (rc < 0) return git::take_git_error(rc);
    return std::nullopt;
}

// Meant to be called only after move_reference has succeeded, since these hooks are told of the
// change as done.
void LocalReceive::announce(const HookOutput& output) const {
    const std::string git_dir_setting = "GIT_DIR=" + git_dir_.string();
    // Their exit codes change nothing: the reference has moved.
    if (auto hook = find_hook(hooks_, "post-receive"))
        (void)run_receive_hook(
            {*hook, git_dir_, {}, {git_dir_setting}, fmt::format("{} {} {}\n", old_id_, new_id_, refname_)},
            as_remote_lines(output));
    // This hook gets only the reference name as its argument, without ids and with empty input.
    if (auto hook = find_hook(hooks_, "post-update"))
        (void)run_receive_hook({*hook, git_dir_, {refname_}, {git_dir_setting}, ""}, as_remote_lines(output));
}

}  // namespace morvik::network
