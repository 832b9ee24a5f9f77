// The one FIFO through which other threads hand work to the GTK main loop: events, replies of
// asynchronous commands, dialogs. Work runs on the main thread in the order it was posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morvik::shell {

class MainThreadQueue {
public:
    // Made on the main thread, which it then serves.
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Callable from any thread, also from work running on the main thread; never blocks on it.
    // After close, work is dropped.
    void post(std::function<void()> work);
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
    // Drops what is waiting and everything posted later (the main loop has ended).
    void close();

private:
    static int drain(void* self);
    void run_waiting();

    std::thread::id main_thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    bool scheduled_ = false;
    bool closed_ = false;
    unsigned source_ = 0;
};

}  // namespace morvik::shell
