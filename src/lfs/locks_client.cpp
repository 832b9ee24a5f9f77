// The LFS locks client.
#include "lfs/locks_client.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/opening/open_repo.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_endpoint.hpp"
#include "lfs/lock_records.hpp"
#include "lfs/read_only_marking.hpp"

namespace morvik::lfs {
namespace {

// Lists, takes and releases locks on a remote's LFS server. lfs_locks_client finds the endpoint,
// reads the known lock ids from the cache and runs the action through ActionRun. If that succeeds,
// it fetches the whole list again, writes it to the cache and has the lockable files marked.
// fetch_all_locks prefers the verify call and falls back to list_locks where the server doesn't
// offer it; a Pager steers the page loop in both.
constexpr const char* lfs_json = "application/vnd.git-lfs+json";
constexpr const char* locks_label = "the LFS server's locks";

// The sign-in headers are taken from the client while the request is built, so ensure_lfs_sign_in
// has to come first.
HttpRequest lock_post(const LfsClient& client, std::string url, std::string body) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = sign_in_headers(client);
    request.content_headers = {{"Accept", lfs_json}, {"Content-Type", lfs_json}};
    request.body = std::move(body);
    return request;
}

// Only a failed exchange is an error at this point. An answer with a bad status is passed on,
// because callers give 404, 409 and 501 meanings of their own.
Result<HttpAnswer> send_to_server(LfsClient& client, const HttpRequest& request) {
    auto answer = client.agent->send(request);
    if (!answer) return fail(fmt::format("could not reach the LFS server: {}", answer.error()));
    return answer;
}

// Follows next_cursor until there is none; a repeated cursor or too many pages end it.
class Pager {
public:
    // To be called once after each page with that page's next_cursor; an empty cursor ends the
    // paging just as a missing one does.
    Status next(const std::optional<std::string>& cursor) {
        if (!cursor || cursor->empty()) {
            done_ = true;
            return {};
        }
        // Cursors A, B, A fail at the third step; without this check such a server would keep the
        // loop going round the same pages.
        if (!seen_.insert(*cursor).second)
            return fail(
                fmt::format("the LFS server's locks came round to the same page again (cursor {})", *cursor));
        // The first page needs no cursor, so after n cursors page n + 1 would be next. Failing at
        // max_lock_pages cursors therefore allows exactly max_lock_pages pages.
        if (seen_.size() >= max_lock_pages)
            return fail(fmt::format("the LFS server's locks ran on past {} pages", max_lock_pages));
        cursor_ = cursor;
        return {};
    }
    bool done() const { return done_; }
    const std::optional<std::string>& cursor() const { return cursor_; }

private:
    std::set<std::string> seen_;
    std::optional<std::string> cursor_;
    bool done_ = false;
};

Result<std::vector<Lock>> list_locks(LfsClient& client, const std::set<std::string>& mine) {
    std::vector<Lock> locks;
    Pager pager;
    while (!pager.done()) {
        HttpRequest request;
        request.url = fmt::format("{}/locks?limit=100", lfs_base_url(client));
        // A cursor is the server's own text and may hold characters with a meaning in a URL:
        // "a+b=" is sent as "a%2Bb%3D".
        if (pager.cursor()) request.url += "&cursor=" + percent_encode(*pager.cursor());
        request.headers = sign_in_headers(client);
        request.content_headers = {{"Accept", lfs_json}};
        auto answer = send_to_server(client, request);
        if (!answer) return fail(answer.error());
        if (!is_success(answer->status)) return fail(lfs_answer_error(*answer, locks_label, !client.sign_in));
        auto page = read_list_answer(answer->body);
        if (!page)
            return fail(
                fmt::format("the LFS server answered something unreadable about locks ({})", page.error()));
        for (auto& lock : page->locks) {
            // read_list_answer leaves mine clear, so ownership is decided by the ids the caller
            // knows.
            lock.mine = mine.contains(lock.id);
            locks.push_back(std::move(lock));
        }
        if (auto moved = pager.next(page->next_cursor); !moved) return fail(moved.error());
    }
    return locks;
}

// The pointer leads into the given vector and holds only while that vector lives and isn't
// changed. The first match wins.
const Lock* find_lock_by_path(const std::vector<Lock>& locks, const std::string& path) {
    auto found =
        std::find_if(locks.begin(), locks.end(), [&](const Lock& lock) { return lock.path == path; });
    return found == locks.end() ? nullptr : &*found;
}

// The members are references to locals of lfs_locks_client, so an ActionRun must not outlive that
// call. Each overload answers one kind of LockAction.
struct ActionRun {
    LfsClient& client;
    const std::optional<std::string>& ref;
    std::set<std::string>& mine;
    const LfsSshContext& context;

    // Sends nothing: lfs_locks_client fetches the list after any action and then fills in the
    // empty message.
    Result<equiv::Outcome> operator()(const ListLocks&) const {
        return equiv::Outcome{"", {equiv::git_command_line({"lfs", "locks"})}};
    }

    Result<equiv::Outcome> operator()(const TakeLock& take) const {
        if (auto signed_in = ensure_lfs_sign_in(client, "upload", context); !signed_in)
            return fail(signed_in.error());
        auto answer = send_to_server(
            client, lock_post(client, lfs_base_url(client) + "/locks", create_lock_body(take.path, ref)));
        if (!answer) return fail(answer.error());
        // 409 means the path is locked already. The holder is named if the body can be read;
        // otherwise the plain message does.
        if (answer->status == 409) {
            auto held = read_lock_answer(answer->body);
            if (held && held->lock)
                return fail(fmt::format("{} is locked already, by {}", take.path, held->lock->owner));
            return fail(fmt::format("{} is locked already", take.path));
        }
        if (!is_success(answer->status))
            return fail(lfs_answer_error(*answer, fmt::format("locking {}", take.path), !client.sign_in));
        auto taken = read_lock_answer(answer->body);
        if (!taken)
            return fail(fmt::format("the LFS server answered something unreadable ({})", taken.error()));
        // A success status without a lock still counts as a refusal, worded by the server if it
        // sent a message.
        if (!taken->lock)
            return fail(taken->message.value_or(fmt::format("the LFS server didn't lock {}", take.path)));
        // The set belongs to lfs_locks_client, which passes it to the next fetch. Without the new
        // id, the list_locks fallback would show this lock as someone else's.
        mine.insert(taken->lock->id);
        return equiv::Outcome{fmt::format("Locked {}.", take.path),
                              {equiv::git_command_line({"lfs", "lock", take.path})}};
    }

    Result<equiv::Outcome> operator()(const ReleaseLock& release) const {
        // The unlock URL needs the lock's id but the action has only a path, so the list is
        // fetched to find the id and the holder.
        auto locks = fetch_all_locks(client, ref, mine, context);
        if (!locks) return fail(locks.error());
        const Lock* lock = find_lock_by_path(*locks, release.path);
        if (!lock) return fail(fmt::format("{} isn't locked", release.path));
        if (!lock->mine && !release.force)
            return fail(
                fmt::format("{} is locked by {}: unlocking it means forcing it", release.path, lock->owner));
        if (auto signed_in = ensure_lfs_sign_in(client, "upload", context); !signed_in)
            return fail(signed_in.error());
        auto url = fmt::format("{}/locks/{}/unlock", lfs_base_url(client), percent_encode(lock->id));
        // Past the check above, a lock that isn't mine implies release.force. The request forces
        // only in that case, so an own lock is released without force even when the flag is set.
        auto answer = send_to_server(client, lock_post(client, url, delete_lock_body(!lock->mine, ref)));
        if (!answer) return fail(answer.error());
        if (!is_success(answer->status))
            return fail(
                lfs_answer_error(*answer, fmt::format("unlocking {}", release.path), !client.sign_in));
        if (lock->mine)
            return equiv::Outcome{fmt::format("Unlocked {}.", release.path),
                                  {equiv::git_command_line({"lfs", "unlock", release.path})}};
        return equiv::Outcome{fmt::format("Unlocked {}, which {} held.", release.path, lock->owner),
                              {equiv::git_command_line({"lfs", "unlock", release.path, "--force"})}};
    }
};

}  // namespace

Result<std::optional<std::vector<Lock>>> verify_locks(LfsClient& client,
                                                      const std::optional<std::string>& ref,
                                                      const LfsSshContext& context) {
    if (auto signed_in = ensure_lfs_sign_in(client, "upload", context); !signed_in)
        return fail(signed_in.error());
    std::vector<Lock> locks;
    Pager pager;
    while (!pager.done()) {
        auto answer = send_to_server(client, lock_post(client, lfs_base_url(client) + "/locks/verify",
                                                       verify_locks_body(pager.cursor(), ref)));
        if (!answer) return fail(answer.error());
        // Both statuses are taken to mean that the server has no verify call. The answer is then a
        // success holding no list, which differs from an empty list, where nothing is locked.
        if (answer->status == 404 || answer->status == 501) return std::optional<std::vector<Lock>>{};
        if (!is_success(answer->status)) return fail(lfs_answer_error(*answer, locks_label, !client.sign_in));
        auto page = read_verify_answer(answer->body);
        if (!page)
            return fail(
                fmt::format("the LFS server answered something unreadable about locks ({})", page.error()));
        // read_verify_answer has set mine by list already, so the two can be merged without losing
        // who holds what.
        for (auto& lock : page->ours) locks.push_back(std::move(lock));
        for (auto& lock : page->theirs) locks.push_back(std::move(lock));
        if (auto moved = pager.next(page->next_cursor); !moved) return fail(moved.error());
    }
    return std::optional{std::move(locks)};
}

Result<std::vector<Lock>> fetch_all_locks(LfsClient& client, const std::optional<std::string>& ref,
                                          const std::set<std::string>& mine, const LfsSshContext& context) {
    auto verified = verify_locks(client, ref, context);
    if (!verified) return fail(verified.error());
    // Three outcomes are kept apart: a failed Result, a success without a list, and a list. Only
    // the second goes on to the fallback.
    if (*verified) return std::move(**verified);
    if (auto signed_in = ensure_lfs_sign_in(client, "upload", context); !signed_in)
        return fail(signed_in.error());
    // mine matters only on this path; the verify answer brings its own split.
    return list_locks(client, mine);
}

// Three locks with one of them mine give "3 files are locked, 1 by you."
std::string locks_summary(const std::vector<Lock>& locks) {
    if (locks.empty()) return "No files are locked.";
    auto mine = std::count_if(locks.begin(), locks.end(), [](const Lock& lock) { return lock.mine; });
    return fmt::format("{} {} locked, {} by you.", locks.size(), locks.size() == 1 ? "file is" : "files are",
                       mine);
}

Result<equiv::Outcome> lfs_locks_client(const std::string& folder, const std::string& remote,
                                        const LockAction& action, const LfsSshContext& context) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return fail(repo.error());
    auto endpoint = lfs_endpoint(repo->get(), remote);
    if (!endpoint) return fail(endpoint.error());
    // The endpoint may also be a local folder, which serves objects but has no server to ask about
    // locks.
    const auto* server = std::get_if<RemoteEndpoint>(&*endpoint);
    if (!server)
        return fail(fmt::format(
            "{} is a folder on this machine: there's no Git LFS server there to keep locks", remote));
    LfsClient client = new_lfs_client(server->url, server->ssh);
    auto ref = head_branch_ref(repo->get());
    // Read before the cache is rewritten below, since the old file is the source of the known ids.
    auto mine = my_lock_ids(lfs_cache_file_reader(repo->get()));
    auto outcome = std::visit(ActionRun{client, ref, mine, context}, action);
    if (!outcome) return fail(outcome.error());
    // Fetched after the action, so that the cache and the summary include the lock just taken or
    // leave out the one just released.
    auto locks = fetch_all_locks(client, ref, mine, context);
    if (!locks) return fail(locks.error());
    lfs_cache_file_writer(repo->get(), *locks);
    protect_lockable_files(folder);
    if (std::holds_alternative<ListLocks>(action)) outcome->message = locks_summary(*locks);
    return outcome;
}

}  // namespace morvik::lfs
