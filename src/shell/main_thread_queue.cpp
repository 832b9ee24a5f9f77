// One idle source drains the whole queue at a time; work posted meanwhile schedules the next
// drain, so the order of posting is the order of running.
#include "shell/main_thread_queue.hpp"

#include <glib.h>

#include "core/panic_hook.hpp"

namespace morvik::shell {

MainThreadQueue::MainThreadQueue() : main_thread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
    close();
    std::lock_guard lock{mutex_};
    if (source_) g_source_remove(source_);
}

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard lock{mutex_};
    if (closed_) return;
    waiting_.push_back(std::move(work));
    if (scheduled_) return;
    scheduled_ = true;
    // Default priority, ahead of redraws, so that a stream of events cannot be starved.
    source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::drain, this, nullptr);
}

void MainThreadQueue::close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock{mutex_};
    closed_ = true;
    dropped.swap(waiting_);
}

int MainThreadQueue::drain(void* self) {
    static_cast<MainThreadQueue*>(self)->run_waiting();
    return G_SOURCE_REMOVE;
}

void MainThreadQueue::run_waiting() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock{mutex_};
        batch.swap(waiting_);
        scheduled_ = false;
        source_ = 0;
    }
    for (auto& work : batch) {
        // A fault must not unwind into the main loop's C code; the work is reported and skipped.
        try {
            work();
        } catch (...) {
            log_panic(std::current_exception());
        }
    }
}

}  // namespace morvik::shell
