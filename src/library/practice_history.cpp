// The practice repository's scripted history, written straight into the object stores with fixed
// authors and dates, so that every build makes the same commit ids.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/write_atomic.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "library/practice_repository.hpp"

namespace morvik::library {
namespace {

using git::Commit;
using git::Repository;
using git::Signature;
using git::Tree;

// Builds a bare origin and a clone of it that show common Git situations: a merge, a tag, branches
// ahead and behind, and uncommitted changes. Each commit is described by a Step, which make_step
// turns into a blob, a tree and a commit on the named branch. Steps 0 to 6 go into the origin
// before cloning, 7 to 9 into the clone, and 10 into the origin afterwards. That order creates the
// differences between the two repositories. A failed libgit2 call ends the build with an error and
// leaves what was already written on disk.
struct Author {
    const char* name;
    const char* email;
};
constexpr Author author_a{practice_author_name, practice_author_email};
constexpr Author author_b{"Kim Example", "kim@example.org"};

// A step's time is this plus its number times three hours: step 5 falls at 1767603600 + 54000 =
// 1767657600, midnight at the start of 6 January. Changing a time, author, message or text changes
// the id of that commit and of its descendants.
constexpr std::int64_t first_step_time = 1767603600;  // 2026-01-05 09:00:00 UTC
constexpr std::int64_t step_seconds = 10800;

// Gives the title, a blank line, one line per ingredient, a blank line and the method, each ended
// by a newline. Two versions that differ in one argument therefore differ only in those lines.
std::string recipe(const std::string& title, const std::vector<std::string>& ingredients,
                   const std::string& method) {
    std::string text = title + "\n\n";
    for (const auto& ingredient : ingredients) text += ingredient + "\n";
    return text + "\n" + method + "\n";
}

// The misspelt "minuts" has to stay: step 9 on fix/typos replaces this text with pancakes_v2, and
// that word is the whole difference.
const std::string pancakes_v1 =
    recipe("# Pancakes", {"- 2 eggs", "- 200 g flour", "- 300 ml milk"}, "Whisk, rest ten minuts, fry thin.");
const std::string pancakes_v2 = recipe("# Pancakes", {"- 2 eggs", "- 200 g flour", "- 300 ml milk"},
                                       "Whisk, rest ten minutes, fry thin.");
const std::string soup_v1 = recipe("# Tomato soup", {"- 1 kg tomatoes", "- 1 onion"},
                                   "Soften the onion, add the tomatoes, simmer, blend.");
const std::string soup_v2 = recipe("# Tomato soup", {"- 1 kg tomatoes", "- 1 onion", "- salt, pepper, basil"},
                                   "Soften the onion, add the tomatoes, simmer, season, blend.");
const std::string cake_v1 =
    recipe("# Chocolate cake", {"- 200 g dark chocolate", "- 4 eggs", "- 150 g sugar"},
           "Melt, fold, bake 25 minutes.");
const std::string cake_v2 =
    recipe("# Chocolate cake", {"- 200 g dark chocolate", "- 4 eggs", "- 150 g sugar"},
           "Melt, fold, bake 25 minutes. Ice it once it's cold.");
const std::string crumble = recipe("# Apple crumble", {"- 4 apples", "- 100 g butter", "- 150 g flour"},
                                   "Rub the butter into the flour, scatter over the apples, bake.");
const std::string salad =
    recipe("# Summer salad", {"- tomatoes", "- cucumber", "- feta"}, "Chop, dress with olive oil.");
const std::string readme_v1 = "# Recipe book\n\nRecipes we cook at home.\n";
const std::string readme_v2 = "# Recipe book\n\nRecipes we cook at home, for anyone who's hungry.\n";
// Extends readme_v2, so it must be defined after it. In the clone the README then shows as changed
// only by added lines.
const std::string readme_v3 = readme_v2 + "\nNew here? Start with the pancakes.\n";
const std::string shopping_list = "eggs\nflour\nmilk\n";

// libgit2 reports failure with a negative code; zero and positive values count as success.
Status built(int rc) {
    if (rc >= 0) return {};
    return fail(fmt::format("could not build the practice repository: {}", git::take_git_error(rc).message));
}

// The offset of 0 puts the time in UTC, so the machine's time zone does not enter the commit. The
// returned Signature owns the libgit2 object.
Result<Signature> signature_at(const Author& who, int step) {
    git_signature* raw = nullptr;
    if (auto made =
            built(git_signature_new(&raw, who.name, who.email, first_step_time + step_seconds * step, 0));
        !made)
        return fail(made.error());
    return Signature{raw};
}

// The tree `base` (none: empty) with the file at `path` put in as a regular file, folders made as needed.
Status tree_with_file(git_repository* repo, const git_tree* base, const std::string& path,
                      const git_oid& blob, git_oid* out) {
    // The builder starts with the entries of base, so files that are not named in the path carry
    // over unchanged. It handles one folder level only, which is why nested paths recurse.
    git_treebuilder* raw = nullptr;
    if (auto made = built(git_treebuilder_new(&raw, repo, base)); !made) return made;
    git::TreeBuilder builder{raw};
    const auto slash = path.find('/');
    if (slash == std::string::npos) {
        if (auto put =
                built(git_treebuilder_insert(nullptr, builder.get(), path.c_str(), &blob, GIT_FILEMODE_BLOB));
            !put)
            return put;
        return built(git_treebuilder_write(out, builder.get()));
    }
    // For "recipes/soup.md" the folder is "recipes" and the inner call gets "soup.md", which has
    // no slash and ends the recursion.
    const std::string folder = path.substr(0, slash);
    Tree subtree;
    // When the folder does not exist yet, subtree stays null and the inner call starts from an
    // empty tree. An entry of that name that is a file makes the tree lookup fail.
    if (const git_tree_entry* entry = base ? git_tree_entry_byname(base, folder.c_str()) : nullptr) {
        git_tree* raw_tree = nullptr;
        if (auto found = built(git_tree_lookup(&raw_tree, repo, git_tree_entry_id(entry))); !found)
            return found;
        subtree.reset(raw_tree);
    }
    git_oid folder_id;
    // The inner tree is written first because the outer entry needs its id. Inserting under an
    // existing name replaces the old entry.
    if (auto inner = tree_with_file(repo, subtree.get(), path.substr(slash + 1), blob, &folder_id); !inner)
        return inner;
    if (auto put = built(
            git_treebuilder_insert(nullptr, builder.get(), folder.c_str(), &folder_id, GIT_FILEMODE_TREE));
        !put)
        return put;
    return built(git_treebuilder_write(out, builder.get()));
}

Result<Commit> lookup(git_repository* repo, const git_oid& id) {
    git_commit* raw = nullptr;
    if (auto found = built(git_commit_lookup(&raw, repo, &id)); !found) return fail(found.error());
    return Commit{raw};
}

// The author and content are references, so they must outlive the step; the steps here use
// constants of this file. The number sets only the commit's time. The first parent supplies the
// starting tree and must be the branch's current tip if the branch exists.
struct Step {
    int number;
    const char* branch;
    const Author& author;
    std::vector<git_oid> parents;
    const char* file;
    const std::string& content;
    const char* message;
};

// One commit that moves refs/heads/{branch}: the first parent's tree with the step's file put in.
Result<git_oid> make_step(git_repository* repo, const Step& step) {
    // Owns the parent commits until the new one is created, since parent_pointers below only
    // borrows from them.
    std::vector<Commit> parents;
    for (const auto& id : step.parents) {
        auto parent = lookup(repo, id);
        if (!parent) return fail(parent.error());
        parents.push_back(std::move(*parent));
    }
    // Stays null for a commit without parents, which makes tree_with_file start from an empty
    // tree.
    Tree base;
    if (!parents.empty()) {
        git_tree* raw = nullptr;
        // Only the first parent's tree is used, even for a merge; nothing is merged here. What the
        // other parent contributes must be given as the step's file.
        if (auto found = built(git_commit_tree(&raw, parents.front().get())); !found)
            return fail(found.error());
        base.reset(raw);
    }
    git_oid blob;
    if (auto made = built(git_blob_create_from_buffer(&blob, repo, step.content.data(), step.content.size()));
        !made)
        return fail(made.error());
    git_oid tree_id;
    if (auto made = tree_with_file(repo, base.get(), step.file, blob, &tree_id); !made)
        return fail(made.error());
    git_tree* raw_tree = nullptr;
    if (auto found = built(git_tree_lookup(&raw_tree, repo, &tree_id)); !found) return fail(found.error());
    Tree tree{raw_tree};
    auto who = signature_at(step.author, step.number);
    if (!who) return fail(who.error());
    std::vector<const git_commit*> parent_pointers;
    for (const auto& parent : parents) parent_pointers.push_back(parent.get());
    const std::string ref = std::string("refs/heads/") + step.branch;
    git_oid made;
    // One signature serves as author and committer, so both dates are fixed. libgit2 creates the
    // branch if it is missing, and otherwise refuses the commit unless the first parent is its
    // tip. The index and work folder are not touched.
    if (auto done =
            built(git_commit_create(&made, repo, ref.c_str(), who->get(), who->get(), nullptr, step.message,
                                    tree.get(), parent_pointers.size(), parent_pointers.data()));
        !done)
        return fail(done.error());
    return made;
}

Status tag_first_recipes(git_repository* repo, const git_oid& commit) {
    // The tag carries the time of step 2, 15:00 on the first day, so it is dated after the commit
    // it points to.
    auto tagger = signature_at(author_a, 2);
    if (!tagger) return fail(tagger.error());
    git_object* target = nullptr;
    if (auto found = built(git_object_lookup(&target, repo, &commit, GIT_OBJECT_COMMIT)); !found)
        return found;
    git::Object owned{target};
    git_oid tag;
    // Makes an annotated tag; the final 0 means an existing tag of that name is an error and is
    // not overwritten.
    return built(git_tag_create(&tag, repo, "v1.0", owned.get(), tagger->get(), "The first recipes", 0));
}

std::string file_url(const std::filesystem::path& bare) {
    std::string text = bare.string();
    for (auto& c : text)
        if (c == '\\') c = '/';
    return (text.starts_with("/") ? "file://" : "file:///") + text;
}

Status write_work_file(const std::filesystem::path& file, const std::string& content) {
    if (auto written = write_atomic(file, content); !written)
        return fail(fmt::format("could not build the practice repository: {}", written.error()));
    return {};
}

// Steps 0 to 6 in the origin, with the tag after step 1; answers the ids of steps 0 to 6.
Result<std::vector<git_oid>> build_origin(git_repository* origin) {
    std::vector<git_oid> ids;
    // Appends the new id, so ids[n] is the commit of step n as long as the steps are added in
    // number order. Later steps and build_practice_history rely on these positions.
    auto add = [&](Step step) -> Status {
        auto made = make_step(origin, step);
        if (!made) return fail(made.error());
        ids.push_back(*made);
        return {};
    };
    if (auto done = add({0, "main", author_a, {}, "README.md", readme_v1, "Start the recipe book"}); !done)
        return fail(done.error());
    if (auto done = add({1, "main", author_a, {ids[0]}, "recipes/pancakes.md", pancakes_v1, "Add pancakes"});
        !done)
        return fail(done.error());
    if (auto tagged = tag_first_recipes(origin, ids[1]); !tagged) return fail(tagged.error());
    // Both steps start from ids[1], so the branches diverge here. They can share one array because
    // neither needs the other's id; step 4 needs ids[2] and has to wait until the loop has run.
    const Step later[] = {
        {2, "feature/soup", author_b, {ids[1]}, "recipes/soup.md", soup_v1, "Add a tomato soup"},
        {3, "main", author_a, {ids[1]}, "README.md", readme_v2, "Say who the book is for"},
    };
    for (const auto& step : later)
        if (auto done = add(step); !done) return fail(done.error());
    if (auto done =
            add({4, "feature/soup", author_b, {ids[2]}, "recipes/soup.md", soup_v2, "Season the soup"});
        !done)
        return fail(done.error());
    // The tip of main comes first among the parents, as the commit moves main. Its tree has the
    // new README but no soup, so adding soup_v2 gives exactly the combined content of both
    // branches.
    if (auto done = add({5,
                         "main",
                         author_a,
                         {ids[3], ids[4]},
                         "recipes/soup.md",
                         soup_v2,
                         "Merge feature/soup into main"});
        !done)
        return fail(done.error());
    if (auto done = add(
            {6, "feature/desserts", author_a, {ids[5]}, "recipes/cake.md", cake_v1, "Add a chocolate cake"});
        !done)
        return fail(done.error());
    // Must be set before cloning, because the clone checks out the branch that the origin's HEAD
    // names, and the default name of a new repository can differ.
    if (auto head = built(git_repository_set_head(origin, "refs/heads/main")); !head)
        return fail(head.error());
    return ids;
}

// The clone's own work: feature/desserts tracking its remote branch, two commits on it, fix/typos.
Status build_clone_work(git_repository* clone, const git_oid& merge) {
    // A clone makes a local branch only for the origin's HEAD; feature/desserts exists just as a
    // remote-tracking reference and needs its local branch created here.
    git_reference* raw_remote = nullptr;
    if (auto found = built(git_reference_lookup(&raw_remote, clone, "refs/remotes/origin/feature/desserts"));
        !found)
        return found;
    git::Reference remote{raw_remote};
    auto remote_tip = lookup(clone, *git_reference_target(remote.get()));
    if (!remote_tip) return fail(remote_tip.error());
    git_reference* raw_branch = nullptr;
    if (auto made = built(git_branch_create(&raw_branch, clone, "feature/desserts", remote_tip->get(), 0));
        !made)
        return made;
    git::Reference branch{raw_branch};
    if (auto tracked = built(git_branch_set_upstream(branch.get(), "origin/feature/desserts")); !tracked)
        return tracked;
    // Steps 7 and 8 stay local, which leaves feature/desserts two commits ahead of its upstream.
    auto iced = make_step(clone, {7,
                                  "feature/desserts",
                                  author_a,
                                  {*git_commit_id(remote_tip->get())},
                                  "recipes/cake.md",
                                  cake_v2,
                                  "Ice the cake"});
    if (!iced) return fail(iced.error());
    auto crumbled = make_step(
        clone,
        {8, "feature/desserts", author_a, {*iced}, "recipes/crumble.md", crumble, "Add an apple crumble"});
    if (!crumbled) return fail(crumbled.error());
    // The branch does not exist yet, so the commit itself creates it, starting from the merge. It
    // gets no upstream. The checked-out branch remains main, so the work folder keeps the misspelt
    // text.
    auto fixed = make_step(clone, {9,
                                   "fix/typos",
                                   author_a,
                                   {merge},
                                   "recipes/pancakes.md",
                                   pancakes_v2,
                                   "Fix a typo in the pancakes"});
    if (!fixed) return fail(fixed.error());
    return {};
}

}  // namespace

Status build_practice_history(const std::filesystem::path& practice) {
    // Has to come before the first libgit2 call.
    git::ensure_libgit2_initialised();
    const auto bare = practice / "origin.git";
    const auto work = practice / "recipe-book";
    git_repository* raw_origin = nullptr;
    // The 1 asks for a bare repository, which has no work folder.
    if (auto made = built(git_repository_init(&raw_origin, bare.c_str(), 1)); !made) return made;
    Repository origin{raw_origin};
    auto ids = build_origin(origin.get());
    if (!ids) return fail(ids.error());
    git_repository* raw_clone = nullptr;
    // Taken while the origin ends at step 6, so the clone's main and origin/main both stand at the
    // merge.
    if (auto cloned = built(git_clone(&raw_clone, file_url(bare).c_str(), work.c_str(), nullptr)); !cloned)
        return cloned;
    Repository clone{raw_clone};
    if (auto own = build_clone_work(clone.get(), (*ids)[5]); !own) return own;
    // Added only after the clone exists, so the clone does not know this commit until it fetches;
    // then its main is one behind origin/main.
    auto salad_step = make_step(
        origin.get(), {10, "main", author_b, {(*ids)[5]}, "recipes/salad.md", salad, "Add a summer salad"});
    if (!salad_step) return fail(salad_step.error());
    // Written last, since cloning needs an empty or absent target folder. The README is tracked
    // and becomes an unstaged change; shopping-list.txt is in no commit and shows as untracked.
    if (auto written = write_work_file(work / "README.md", readme_v3); !written) return written;
    return write_work_file(work / "shopping-list.txt", shopping_list);
}

}  // namespace morvik::library
