// Bounds in time the system calls a thread of ours waits in where waiting cannot end by itself:
// an open of a FIFO without a writer (a FIFO or a device in a repository's folder, where libgit2
// opens it and waits for ever) is interrupted after `longest_open_wait()`, so that the call fails
// and the thread comes back; and once the program is stopping, every blocking call of a watched
// thread is interrupted, so that the work it does ends instead of holding the end of the program.
//
// Interruption is a signal to the thread, with a handler that does nothing and does not restart
// the call: the call fails with EINTR, and libgit2 reports the file it could not open.
#pragma once

#include <chrono>

namespace morvik {

// How long an open may wait before it is interrupted: a second, unless set otherwise (the test
// host does, so that its tests of waiting reads depend on no particular wait). Only a wait the
// kernel lets a signal end is cut short: a FIFO's, a device's, a user-space file system's; an
// open of a regular file on a local disk or on NFS is not woken by the signal, however long it takes.
std::chrono::milliseconds longest_open_wait();
void set_longest_open_wait(std::chrono::milliseconds wait);

// While it lives, the calling thread is watched. Nests: an inner watch of the same thread is a
// no-op.
class WatchedThread {
public:
    WatchedThread();
    ~WatchedThread();
    WatchedThread(const WatchedThread&) = delete;
    WatchedThread& operator=(const WatchedThread&) = delete;

private:
    bool registered_ = false;
};

// From now on, every watched thread's blocking calls are interrupted, again and again until the
// thread's watch ends, and every wait_unless_stopping ends. Once set, it stays for the rest of the
// process.
void interrupt_waiting_calls_for_stop();

// Whether the program is stopping (interrupt_waiting_calls_for_stop was called).
bool is_stopping();

// Waits, as work waits on a server or for a child process; ends early when the program stops.
// False when it stopped.
bool wait_unless_stopping(std::chrono::milliseconds wait);

}  // namespace morvik
