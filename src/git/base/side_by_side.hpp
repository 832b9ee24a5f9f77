// Running a few independent reads at once, each on a repository handle of its own (libgit2's
// handles are not shared between threads).
#pragma once

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace morvik::git {

// Runs every task at once, the first on the calling thread and each other on a thread of its
// own, and answers their results in the tasks' order once all have ended.
template <class T>
std::vector<T> run_side_by_side(const std::vector<std::function<T()>>& tasks) {
    std::vector<std::optional<T>> results(tasks.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < tasks.size(); ++i)
            threads.emplace_back([&, i] { results[i].emplace(tasks[i]()); });
        if (!tasks.empty()) results[0].emplace(tasks[0]());
    }
    std::vector<T> answered;
    answered.reserve(results.size());
    for (auto& result : results) answered.push_back(std::move(*result));
    return answered;
}

}  // namespace morvik::git
