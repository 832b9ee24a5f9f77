// The tool catalogue: names, descriptions and input schemas, written out as agents read them.
#include "agent_tools/tool_catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;
using Property = std::pair<std::string, Json>;

// A string schema without a description, for properties whose name says enough. It states the type
// only: a blank string satisfies it, yet a reader such as required_text_argument still refuses
// one.
Json text() {
    return Json{{"type", "string"}};
}
Json text(const std::string& description) {
    return Json{{"type", "string"}, {"description", description}};
}
// Carries no default. Where a missing flag has a meaning worth knowing, the tool's description has
// to state it, as it does for include_untracked and set_upstream.
Json flag() {
    return Json{{"type", "boolean"}};
}
// Sets a lower bound and no upper one. With 0 it admits the range that non_negative_argument
// reads.
Json integer_from(int minimum) {
    return Json{{"type", "integer"}, {"minimum", minimum}};
}
// Sets no bounds, so negative values are valid: as Unix seconds, -1 is the last second before
// 1970, and integer_argument would read it.
Json described_integer(const std::string& description) {
    return Json{{"type", "integer"}, {"description", description}};
}
// An empty array satisfies this schema. It serves update_submodules, where the list may also be
// left out.
Json texts() {
    return Json{{"type", "array"}, {"items", text()}};
}
// The minimum of one item agrees with paths_argument, which fails on an empty list.
Json some_texts() {
    return Json{{"type", "array"}, {"items", text()}, {"minItems", 1}};
}

// The value is what tool_repository_access compares with the ids of the open repositories, so an
// agent has to copy it from an earlier answer and cannot make one up.
Json repo_id_schema() {
    return text("A repository id from list_repositories.");
}

// Added to the tools in one pass at the end, so no builder lists it. tool_worktree_folder matches
// the name against linked worktrees only: the main folder is reached by leaving the property out,
// not by naming it.
Json worktree_schema() {
    return text(
        "A linked worktree's name (list_worktrees): act in its folder instead of the main one. Leave out "
        "for the main folder.");
}

// Shared by create_branch and create_tag, so both state the same default.
Json at_schema() {
    return text("A commit id, branch or tag; HEAD when left out.");
}

// A tool with repo_id first among its properties and in its required list.
Json repo_tool(const std::string& name, const std::string& description, std::vector<Property> properties,
               std::vector<std::string> required = {}) {
    Json props = Json::object();
    props["repo_id"] = repo_id_schema();
    // nlohmann::json sorts object keys by default, so the order of this list does not reach the
    // output. An entry with the same key as an earlier one replaces it, including the repo_id set
    // above.
    for (auto& [key, schema] : properties) props[key] = std::move(schema);
    // Goes in at the front: {"commit"} becomes {"repo_id", "commit"}, and the default empty list
    // becomes {"repo_id"}. Unlike the properties, this array keeps its order.
    required.insert(required.begin(), "repo_id");
    return Json{{"name", name},
                {"description", description},
                {"inputSchema", Json{{"type", "object"}, {"properties", props}, {"required", required}}}};
}

// For tools not tied to one repository. No required list is written, so the properties are all
// optional, and without repo_id add_worktree_property passes the tool by.
Json free_tool(const std::string& name, const std::string& description, std::vector<Property> properties) {
    // Must start as an object: with no properties the loop adds nothing, and a default-made value
    // would be written as null where a schema needs {}.
    Json props = Json::object();
    for (auto& [key, schema] : properties) props[key] = std::move(schema);
    return Json{{"name", name},
                {"description", description},
                {"inputSchema", Json{{"type", "object"}, {"properties", props}}}};
}

// Each builder takes the array by value and returns it, so tool_descriptors can move one array
// through them all. The order of the push_back calls is the order agents see.
Json reading_and_fetch_tools(Json tools) {
    tools.push_back(repo_tool(
        "list_refs",
        "A repository's branches (local and remote, with upstream and ahead/behind), tags and remotes.", {}));
    // The schema limits a page to 200 commits but leaves skip open, so with a limit of 200 the
    // pages start at skip 0, 200, 400 and so on. Both dates are inclusive: the same value in since
    // and until selects that one second.
    tools.push_back(repo_tool("commit_log",
                              "A page of history across all branches and tags, newest first; optionally only "
                              "one author's (name or email, part of it) and within dates.",
                              {{"skip", integer_from(0)},
                               {"limit", Json{{"type", "integer"}, {"minimum", 1}, {"maximum", 200}}},
                               {"author", text()},
                               {"since", described_integer("Unix seconds, inclusive.")},
                               {"until", described_integer("Unix seconds, inclusive.")}}));
    // The schema accepts any string, so whether the text names a commit, in full or abbreviated,
    // shows only when the tool runs.
    tools.push_back(repo_tool("commit_detail", "A commit's full message, author, parents and changed files.",
                              {{"commit", text("A commit id (full or abbreviated).")}}, {"commit"}));
    tools.push_back(repo_tool("working_changes",
                              "What isn't committed yet: the staged and unstaged files (path, status, lines "
                              "added and removed) and any conflicted ones.",
                              {}));
    // No property names a remote, so an agent cannot choose one through the schema. The text
    // mentions the wait for the user so that a slow answer is not taken for a hang.
    tools.push_back(repo_tool(
        "fetch",
        "Fetches the repository's origin, with the credentials the user set for it in Morvik (never shown to "
        "you). If the key needs a passphrase or the server is unknown, Morvik asks the user in its window, "
        "and "
        "this waits for their answer. Returns what came in, and the git command that does the same.",
        {}));
    return tools;
}

Json branch_tools(Json tools) {
    // The first brace list holds the properties and the second the required names; "at" stands
    // only in the first, which makes it optional.
    tools.push_back(repo_tool(
        "create_branch", "Creates a local branch at a commit (HEAD by default), without switching to it.",
        {{"name", text()}, {"at", at_schema()}}, {"name"}));
    // The message alone decides between the two kinds of tag, so it is left out of the required
    // names and the text has to say what its absence means.
    tools.push_back(repo_tool(
        "create_tag",
        "Creates a tag at a commit (HEAD by default): annotated, as the identity the user set on the "
        "repository's profile in Morvik, when a message is given \u2014 a release tag's message becomes its "
        "release notes \u2014 lightweight otherwise. Local only: push_tag publishes it.",
        {{"name", text()}, {"at", at_schema()}, {"message", text()}}, {"name"}));
    // One plain string covers two forms, a local name and a remote one such as origin/x. The
    // schema cannot tell them apart, so only the description lets an agent know that both work.
    tools.push_back(
        repo_tool("switch_branch",
                  "Checks out a local branch, or a remote one (origin/x) as a local branch tracking "
                  "it. Uncommitted changes come along unless they'd be overwritten, which refuses it "
                  "and changes nothing.",
                  {{"branch", text()}}, {"branch"}));
    // stage and unstage have to name at least one file. They have no form that means everything,
    // unlike discard_changes, where leaving out paths does.
    tools.push_back(repo_tool("stage", "Stages files (new, changed or deleted), as git add.",
                              {{"paths", some_texts()}}, {"paths"}));
    tools.push_back(repo_tool("unstage", "Unstages files, keeping their changes in the folder.",
                              {{"paths", some_texts()}}, {"paths"}));
    return tools;
}

Json history_tools(Json tools) {
    // Neither files nor an author are among the properties: the text points to what is staged and
    // to the profile's identity, so an agent picks the content through stage and unstage
    // beforehand.
    tools.push_back(repo_tool(
        "commit",
        "Commits what is staged, as the identity the user set on the repository's profile in Morvik. Fetches "
        "origin first: if anything came in, nothing is committed and you stop and tell the user, who reviews "
        "it in Morvik. The branch's previous position is kept as a backup ref.",
        {{"summary", text()}, {"description", text()}}, {"summary"}));
    // Agents plan by this text. The promise that a refusal changes nothing tells them they can go
    // on from the same state after an error, so the words have to change along with the tool's
    // behaviour.
    tools.push_back(repo_tool("cherry_pick",
                              "Applies a commit's changes onto the checked-out branch as a new commit (its "
                              "author kept). Refused, changing nothing, if it would conflict or overwrite "
                              "uncommitted changes. Backup ref first.",
                              {{"commit", text()}}, {"commit"}));
    tools.push_back(repo_tool("revert",
                              "Adds a commit undoing another, on the checked-out branch. Refused, changing "
                              "nothing, if it would conflict. Backup ref first.",
                              {{"commit", text()}}, {"commit"}));
    // The two names are not interchangeable: source may be a local branch, a remote one or a
    // commit, while into has to be a local branch. Only source is required.
    tools.push_back(repo_tool(
        "merge",
        "Merges a branch (or remote branch, or commit) into a local branch \u2014 the checked-out one unless "
        "'into' names another, which is merged without being checked out. A fast-forward when possible, "
        "otherwise a merge commit. Refused, changing nothing, on conflicts or over uncommitted changes in "
        "the "
        "checked-out branch. Backup ref first.",
        {{"source", text()}, {"into", text("A local branch; the checked-out one when left out.")}},
        {"source"}));
    return tools;
}

Json stash_tools(Json tools) {
    // The index in this answer is what stash_apply and stash_drop take.
    tools.push_back(repo_tool("list_stashes",
                              "The repository's stashes, newest first: index (stash@{index}), message, the "
                              "branch it was made on, when, whether it holds untracked files.",
                              {}));
    // repo_id alone makes a valid call. An absent flag reads as nullopt and not as false, which is
    // what lets the text promise true as the default.
    tools.push_back(repo_tool("stash",
                              "Puts the uncommitted work aside as a new stash (stash@{0}), untracked files "
                              "included unless include_untracked is false; the working tree goes back to the "
                              "last commit.",
                              {{"message", text()}, {"include_untracked", flag()}}));
    // The index is required even for the newest stash, which is 0; the schema offers no default.
    tools.push_back(
        repo_tool("stash_apply",
                  "Brings a stash's changes back into the working tree; with pop, drops the stash "
                  "after. Only onto a clean working tree, and all or nothing: if it would conflict, "
                  "nothing changes.",
                  {{"index", integer_from(0)}, {"pop", flag()}}, {"index"}));
    // Git numbers stashes by position, so dropping stash 0 turns the former stash 1 into stash 0.
    // An agent dropping several has to list them again or work from the highest index down.
    tools.push_back(
        repo_tool("stash_drop",
                  "Drops a stash (kept by Morvik as a backup ref for 30 days). A request the user "
                  "approves in Morvik, unless the user allows it without asking.",
                  {{"index", integer_from(0)}}, {"index"}));
    return tools;
}

Json remote_tools(Json tools) {
    // There is no property for forcing or for another remote, so neither can be asked for through
    // the schema. The description gives the steps in order because an agent has to know that a
    // call may end at the fetch, or wait on the dialog, before anything is sent.
    tools.push_back(repo_tool(
        "push",
        "Pushes a local branch (the checked-out one by default) to origin, never forced; a new branch there "
        "is "
        "set as its upstream unless set_upstream is false. Fetches origin first: if anything came in, "
        "nothing "
        "is pushed and you stop and tell the user, who reviews it in Morvik. Then the user approves exactly "
        "these commits in a dialog in Morvik \u2014 this waits for them \u2014 unless the user allows it "
        "without asking. Git LFS files the commits bring are uploaded first, with the repository's key.",
        {{"branch", text()}, {"set_upstream", flag()}}));
    // Leans on push's description for the shared steps, so an edit to that text also changes what
    // this one tells agents.
    tools.push_back(
        repo_tool("push_tag",
                  "Pushes a tag to origin, never forced. Fetches first and stops on anything new, "
                  "and asks the user, as push does; Git LFS files are uploaded first, as push does.",
                  {{"tag", text()}}, {"tag"}));
    // A reading tool placed after the pushing ones: position here sets catalogue order and nothing
    // else, since the access rule comes from the tool's group. It needs both names, as a commit
    // may touch many files.
    tools.push_back(repo_tool(
        "file_diff", "One file's diff in a commit, against its first parent (capped, as in the app).",
        {{"commit", text()}, {"path", text()}}, {"commit", "path"}));
    return tools;
}

Json submodule_and_lfs_tools(Json tools) {
    // Agents compare the state words literally, so they have to match the ones the tool returns.
    tools.push_back(repo_tool(
        "list_submodules",
        "The repository's submodules, theirs too (depth), each with the commit its parent records, the one "
        "checked out, and its state: in_sync, moved (ahead/behind), changed (changes of its own inside) or "
        "not_set_up.",
        {}));
    // The paths are meant to be copied from list_submodules, nested submodules included, so both
    // tools have to use the same form, counted from the outer repository.
    tools.push_back(repo_tool(
        "update_submodules",
        "Puts submodules at the commits their parents record, as Update in Morvik does: sets up missing "
        "ones, "
        "fetches with the repository's key, never touches one with changes of its own (the message says "
        "which "
        "were left and why). paths: from the repository, as list_submodules gives them; left out, every one "
        "moved or not set up.",
        {{"paths", texts()}}));
    // The text explains stubs because an agent opening such a file would find a few lines of
    // pointer text and could take them for the real content.
    tools.push_back(repo_tool("lfs_status",
                              "Whether the checked-out commit has Git LFS files, and how many are still "
                              "stubs (small pointer files) "
                              "on disk instead of the real files: Morvik's own operations write them as "
                              "stubs when the files aren't "
                              "downloaded yet.",
                              {}));
    // The scope is fixed to the checked-out commit; no property narrows it to a path or points it
    // at another commit.
    tools.push_back(
        repo_tool("lfs_pull",
                  "Downloads the checked-out commit's Git LFS files in place of their stubs, with the "
                  "repository's key, as Get LFS files in Morvik does.",
                  {}));
    // The text says the server is asked at the time of the call, so an agent knows that an earlier
    // answer may be out of date.
    tools.push_back(
        repo_tool("list_locks",
                  "The Git LFS locks on origin's LFS server, asked now with the repository's key: "
                  "each locked file's path, who holds it, since when, and whether it's yours.",
                  {}));
    // lock_file and unlock_file take one path and not a list, so a refusal always concerns a
    // single file and further files need further calls.
    tools.push_back(
        repo_tool("lock_file",
                  "Locks a file on origin's Git LFS server, so others see it's being worked on (for "
                  "files that can't be merged). Refused if someone else holds it.",
                  {{"path", text()}}, {"path"}));
    tools.push_back(
        repo_tool("unlock_file",
                  "Releases your Git LFS lock on a file. Someone else's lock is the user's to force, "
                  "in Morvik: this refuses it.",
                  {{"path", text()}}, {"path"}));
    return tools;
}

Json discard_and_worktree_tools(Json tools) {
    // The array schema is written out here because neither texts nor some_texts carries a
    // description, and this one is needed: leaving out paths widens the call to everything
    // uncommitted.
    tools.push_back(repo_tool(
        "discard_changes",
        "Puts files back to their last commit, staged and unstaged both; a file the last commit doesn't have "
        "is deleted. Leave out paths to discard everything uncommitted. What goes is kept first, 30 days, in "
        "Morvik's Kept list (all the uncommitted work, as the app's own discard keeps it), so the user can "
        "bring it back. The user approves it in Morvik's window (unless they allow it without asking).",
        {{"paths", Json{{"type", "array"},
                        {"items", text()},
                        {"description", "Files to discard; all uncommitted changes when left out."}}}}));
    // The names in this answer are the values the other tools accept as worktree. The tool itself
    // does not take that property.
    tools.push_back(repo_tool("list_worktrees",
                              "A repository's worktrees: the main folder and each linked one, with its name, "
                              "folder, branch and uncommitted file count. Any other tool acts in a linked "
                              "worktree when given its name as `worktree`.",
                              {}));
    // create_at separates two uses: with it the branch is new, without it the branch has to exist
    // already. By the stated default, a branch called topic lands in .worktrees/topic under the
    // main folder.
    tools.push_back(repo_tool(
        "add_worktree",
        "Checks a branch out in a new folder of its own, a linked worktree, so work there leaves the main "
        "folder alone; creates the branch at `create_at` first when given. The folder is <main "
        "folder>/.worktrees/<branch> unless `folder` says otherwise. The user approves it in Morvik's window "
        "(unless they allow it without asking). Then pass `worktree` (its name, from the result or "
        "list_worktrees) to the other tools.",
        {{"branch", text()},
         {"create_at",
          text("A commit id, branch or tag to create the branch at; leave out for an existing branch.")},
         {"folder", text("A folder of your choosing instead of the default.")}},
        {"branch"}));
    // Here worktree is required and means the one to remove, not the folder to act in. That is why
    // add_worktree_property has to skip this tool: it would replace this schema with the shared
    // one.
    tools.push_back(
        repo_tool("remove_worktree",
                  "Removes a linked worktree and deletes its folder; the branch stays. Refused while "
                  "it has uncommitted changes: commit or stash them first (nothing is ever "
                  "discarded). The user approves it in Morvik's window (unless they allow it "
                  "without asking).",
                  {{"worktree", text("Its name, from list_worktrees.")}}, {"worktree"}));
    return tools;
}

// Compared by exact name, so a new tool that manages worktrees has to be added here or it will be
// offered the shared property.
bool takes_no_worktree(const std::string& name) {
    return name == "list_worktrees" || name == "add_worktree" || name == "remove_worktree";
}

// Every tool that takes repo_id may act in a linked worktree, except the worktree tools.
void add_worktree_property(Json& tools) {
    const Json shared = worktree_schema();
    for (auto& tool : tools) {
        // Indexing would create missing keys, so this relies on the descriptors already having
        // inputSchema and properties, which both helpers and the introduce entry write.
        Json& properties = tool["inputSchema"]["properties"];
        // The repo_id test leaves out list_repositories, library_status and introduce. The
        // required list is not touched, so worktree stays optional: list_refs ends up with two
        // properties, of which only repo_id is required.
        if (properties.contains("repo_id") && !takes_no_worktree(tool["name"].get<std::string>()))
            properties["worktree"] = shared;
    }
}

}  // namespace

Json tool_descriptors() {
    Json tools = Json::array();
    // Its answer supplies the repo_id that each repo_tool entry requires, so it cannot ask for one
    // itself. Both filters go by name and may be left out.
    tools.push_back(free_tool(
        "list_repositories",
        "The repositories the user allowed this agent to reach, with where each sits in their library "
        "(profile "
        "\u203a project \u203a repository), its folder, and what you may do there: `allowed` tools run, "
        "`asks_first` tools wait for the user's yes in Morvik's window, any other is off. The user sets this "
        "per repository, and may restrict your session further.",
        {{"profile", text("Only this profile's (by name).")},
         {"project", text("Only this project's (by name).")}}));
    // The empty list gives an empty properties object, so a call with {} as its arguments is
    // valid.
    tools.push_back(
        free_tool("library_status",
                  "For every allowed repository at once: the checked-out branch, uncommitted files, "
                  "ahead/behind its upstream, branches not on any remote, and each worktree's "
                  "changes. What a crawl over many folders would give, in one call.",
                  {}));
    // The order of these calls fixes the catalogue order. Each result has to be assigned back,
    // because the array has been moved into the builder.
    tools = reading_and_fetch_tools(std::move(tools));
    tools = branch_tools(std::move(tools));
    tools = history_tools(std::move(tools));
    tools = stash_tools(std::move(tools));
    tools = remote_tools(std::move(tools));
    tools = submodule_and_lfs_tools(std::move(tools));
    tools = discard_and_worktree_tools(std::move(tools));
    // Written out by hand because neither helper fits: free_tool writes no required list, and
    // repo_tool would add a repo_id.
    Json introduce = Json{
        {"name", "introduce"},
        {"description",
         "Tells the user which agent session you are, for Morvik's log, its list of connected agents and its "
         "approval dialogs. Call it once, at the start, with your session's name if you have one (the title "
         "the user gave this session). It changes nothing about what you may do."},
        {"inputSchema",
         Json{{"type", "object"},
              {"properties", Json{{"name", text("Your session's name, up to 60 characters.")}}},
              {"required", Json::array({"name"})}}}};
    tools.push_back(std::move(introduce));
    // Has to follow the last push_back, since it changes only the tools already in the array.
    add_worktree_property(tools);
    return tools;
}

}  // namespace morvik::agent_tools
