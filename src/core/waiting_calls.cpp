// The watcher: one thread that looks, a few times a second, at what each watched thread waits in
// (Linux's /proc/self/task/{tid}/syscall: the call's number and arguments while it waits, else
// "running"), and signals the thread that has waited in the same open for too long.
#include "core/waiting_calls.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvik {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto look_every = std::chrono::milliseconds{100};

struct Watched {
    pthread_t thread;
    std::string waiting_in;  // the last line read, while it named an open
    Clock::time_point since;
};

struct Watch {
    std::mutex mutex;
    std::map<pid_t, Watched> threads;  // by thread id
    std::atomic<bool> stopping{false};
    std::condition_variable stopped;  // with `mutex`, for wait_unless_stopping
};

Watch& watch() {
    static Watch* the_watch = new Watch;  // never freed: threads may be watched until the very end
    return *the_watch;
}

thread_local bool this_thread_watched = false;
std::atomic<std::int64_t> open_wait_ms{1000};

int interrupt_signal() {
    return SIGRTMIN + 4;
}

void do_nothing(int) {}

// The line of the call the thread waits in; empty when it runs or cannot be read.
std::string waiting_call(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string line;
    std::getline(in, line);
    return line;
}

bool is_an_open(const std::string& line) {
    long number = -1;
    auto parsed = std::from_chars(line.data(), line.data() + line.size(), number);
    if (parsed.ec != std::errc{}) return false;  // "running", or nothing
#ifdef SYS_open
    if (number == SYS_open) return true;
#endif
    return number == SYS_openat || number == SYS_openat2;
}

// Whether the thread is to be interrupted now, given the call it waits in; keeps that call for the
// next look.
bool is_due(Watched& watched, std::string line, Clock::time_point now, bool stopping) {
    if (stopping) return true;
    if (!is_an_open(line)) {
        watched.waiting_in.clear();
        return false;
    }
    if (line != watched.waiting_in) {
        watched.waiting_in = std::move(line);
        watched.since = now;
        return false;
    }
    return now - watched.since >= longest_open_wait();
}

std::vector<pid_t> watched_ids(Watch& w) {
    std::lock_guard lock{w.mutex};
    std::vector<pid_t> ids;
    ids.reserve(w.threads.size());
    for (const auto& [tid, watched] : w.threads) ids.push_back(tid);
    return ids;
}

// Reads /proc outside the lock, which every command takes to be watched; signals under it, so a
// thread is signalled only while it is still watched, and so still alive.
void look_once(Watch& w) {
    const bool stopping = w.stopping.load();
    std::vector<std::pair<pid_t, std::string>> calls;
    for (pid_t tid : watched_ids(w)) calls.emplace_back(tid, stopping ? std::string{} : waiting_call(tid));
    std::lock_guard lock{w.mutex};
    const auto now = Clock::now();
    for (auto& [tid, line] : calls) {
        auto found = w.threads.find(tid);
        if (found == w.threads.end()) continue;  // its watch ended meanwhile
        if (is_due(found->second, std::move(line), now, stopping))
            pthread_kill(found->second.thread, interrupt_signal());
    }
}

void look_forever() {
    Watch& w = watch();
    for (;;) {
        std::this_thread::sleep_for(look_every);
        look_once(w);
    }
}

void start_watcher() {
    struct sigaction action {};
    action.sa_handler = do_nothing;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the interrupted call fails with EINTR
    sigaction(interrupt_signal(), &action, nullptr);
    std::thread{look_forever}.detach();
}

}  // namespace

WatchedThread::WatchedThread() {
    if (this_thread_watched) return;
    static std::once_flag started;
    std::call_once(started, start_watcher);
    sigset_t interrupt;  // a pool may have made its threads with signals blocked
    sigemptyset(&interrupt);
    sigaddset(&interrupt, interrupt_signal());
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    Watch& w = watch();
    std::lock_guard lock{w.mutex};
    w.threads[static_cast<pid_t>(::gettid())] = Watched{pthread_self(), {}, Clock::now()};
    this_thread_watched = registered_ = true;
}

WatchedThread::~WatchedThread() {
    if (!registered_) return;
    Watch& w = watch();
    std::lock_guard lock{w.mutex};
    w.threads.erase(static_cast<pid_t>(::gettid()));
    this_thread_watched = false;
}

std::chrono::milliseconds longest_open_wait() {
    return std::chrono::milliseconds{open_wait_ms.load()};
}

void set_longest_open_wait(std::chrono::milliseconds wait) {
    open_wait_ms = wait.count();
}

void interrupt_waiting_calls_for_stop() {
    Watch& w = watch();
    {
        std::lock_guard lock{w.mutex};
        w.stopping = true;
    }
    w.stopped.notify_all();
}

bool is_stopping() {
    return watch().stopping.load();
}

bool wait_unless_stopping(std::chrono::milliseconds wait) {
    Watch& w = watch();
    std::unique_lock lock{w.mutex};
    return !w.stopped.wait_for(lock, wait, [&] { return w.stopping.load(); });
}

}  // namespace morvik
