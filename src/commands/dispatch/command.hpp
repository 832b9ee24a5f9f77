// One row of the command table: the command's name, its path, its body and its arguments in the
// body's order. The row's constructor writes the shared steps once for every command: decode
// each argument in order (the first failure ends the call), call the body, make the reply.
//
//     {"read_text_file", Path::Sync, read_text_file, arg::text("path")},
//     {"practice_status", Path::Sync, practice_status, inject::state()},
//
// A body takes the values in argument order and answers Result<T>, Status or a plain value.
// A row the fleet serves names its remote use after the path:
//
//     {"stage_paths", Path::Async, remote::changing(), stage_paths, inject::state(), ...},
//
// A body of an asynchronous row may instead be a coroutine answering
// asio::awaitable<Result<T>>, so that what it awaits (run_blocking, a fleet request) frees
// its worker.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/dispatch/arguments.hpp"
#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/remote_use.hpp"
#include "commands/dispatch/reply.hpp"
#include "commands/dispatch/superseded_reads.hpp"

namespace morvik::commands {

// Synchronous: the body runs on the thread that delivers the call (the main thread) before the
// next call is taken. Asynchronous: the call becomes a task on the shared runtime at once.
enum class Path { Sync, Async };

// Where an asynchronous call waits for its repository's place: with the others, behind them in
// the place kept for reads nobody waits on, or not at all (it only stops other reads).
enum class GateLane { Front, Background, None };

template <class T>
struct IsAwaitable : std::false_type {};
template <class T>
struct IsAwaitable<boost::asio::awaitable<T>> : std::true_type {};

// The values for the body, or the first argument's error text.
template <class... Args>
Result<std::tuple<typename Args::Value...>> decode_arguments(const CommandCall& call, const Args&... args) {
    std::tuple<std::optional<typename Args::Value>...> values;
    std::optional<std::string> error;
    auto take = [&](const auto& descriptor, auto& slot) {
        auto value = descriptor.get(call);
        if (!value) {
            error = std::move(value.error());
            return false;
        }
        slot.emplace(std::move(*value));
        return true;
    };
    auto decode_in_order = [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)(take(args, std::get<I>(values)) && ...);  // stops at the first failure
    };
    decode_in_order(std::index_sequence_for<Args...>{});
    if (error) return fail(std::move(*error));
    return std::apply([](auto&... slot) { return std::tuple<typename Args::Value...>{std::move(*slot)...}; },
                      values);
}

struct Command {
    std::string_view name;
    Path path;
    // What another machine of the fleet may do with it; refused unless the row says so.
    RemoteUse remote;
    // A read that a newer one of its kind replaces (read_given_up below), and its lane.
    std::optional<ReadKind> given_up_by_newer;
    GateLane lane = GateLane::Front;
    // Decodes and runs a plain body, answering its value as JSON, on the calling thread.
    std::function<Result<json::Value>(const CommandCall&)> run;
    // For a coroutine body instead: the same steps inside the command's task.
    std::function<boost::asio::awaitable<Result<json::Value>>(const CommandCall&)> run_async;

    template <class Body, class... Args>
    requires(!std::is_same_v<Body, RemoteUse>)
        Command(std::string_view name, Path path, Body body, Args... args)
        : name(name), path(path) {
        using Answer = std::invoke_result_t<Body&, typename Args::Value&&...>;
        if constexpr (IsAwaitable<Answer>::value) {
            // A coroutine needs the runtime to resume on; the main thread has none.
            if (path == Path::Sync) throw std::logic_error("a coroutine body needs an asynchronous row");
            run_async = [body,
                         args...](const CommandCall& call) -> boost::asio::awaitable<Result<json::Value>> {
                auto values = decode_arguments(call, args...);
                if (!values) co_return fail(values.error());
                auto answer = co_await std::apply(body, std::move(*values));
                co_return value_of(answer);
            };
        } else {
            run = plain_answer(body, args...);
        }
    }

    template <class Body, class... Args>
    Command(std::string_view name, Path path, RemoteUse remote, Body body, Args... args)
        : Command(name, path, body, args...) {
        this->remote = std::move(remote);
    }

private:
    template <class Body, class... Args>
    static std::function<Result<json::Value>(const CommandCall&)> plain_answer(Body body, Args... args) {
        return [body, args...](const CommandCall& call) -> Result<json::Value> {
            auto values = decode_arguments(call, args...);
            if (!values) return fail(values.error());
            return value_of(std::apply(body, std::move(*values)));
        };
    }
};

// A row whose read a newer one of `kind` for the same repository replaces, waiting in `lane`.
inline Command read_given_up(ReadKind kind, GateLane lane, Command row) {
    row.given_up_by_newer = kind;
    row.lane = lane;
    return row;
}

// A row that never waits for its repository's place.
inline Command outside_the_gate(Command row) {
    row.lane = GateLane::None;
    return row;
}

}  // namespace morvik::commands
