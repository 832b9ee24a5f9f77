// A value behind a mutex that becomes poisoned when a guard is dropped during unwinding,
// so later users learn that the store may be half-changed instead of reading it.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "core/result.hpp"

namespace morvik {

template <class T>
class Locked {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_(other.exceptions_) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            // A guard that goes while a new exception unwinds leaves the value poisoned.
            if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class Locked;
        explicit Guard(Locked& owner)
            : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
        Locked* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    // store: the name in the poisoned text, as in "library lock poisoned".
    explicit Locked(std::string store, T value = T{}) : store_(std::move(store)), value_(std::move(value)) {}

    Result<Guard> lock() {
        Guard guard{*this};
        if (poisoned_) return fail(poisoned_text());
        return guard;
    }

    std::string poisoned_text() const { return store_ + " lock poisoned"; }
    bool is_poisoned() const { return poisoned_; }

private:
    std::string store_;
    std::mutex mutex_;
    T value_;
    bool poisoned_ = false;  // only read and written while mutex_ is held
};

}  // namespace morvik
