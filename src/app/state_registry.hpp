// The shared values registered with the application at setup (AppState, Fleet), looked up by
// their type. A registered value is never replaced. Header only.
#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace morvik::app {

class StateRegistry {
public:
    // Registers the value; false, keeping the earlier one, when a value of this type is there.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock{mutex_};
        return values_.try_emplace(type_key<T>(), std::move(value)).second;
    }

    // The value of this type, or none. The registry's lock is held only for the lookup.
    template <class T>
    std::shared_ptr<T> find() const {
        std::lock_guard lock{mutex_};
        auto entry = values_.find(type_key<T>());
        if (entry == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(entry->second);
    }

private:
    // One address per type; works for types only declared here.
    template <class T>
    static const void* type_key() {
        static const char key = 0;
        return &key;
    }

    mutable std::mutex mutex_;
    std::map<const void*, std::shared_ptr<void>> values_;
};

}  // namespace morvik::app
