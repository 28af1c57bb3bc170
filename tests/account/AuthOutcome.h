#pragma once

#include "tallomar/account/AuthError.h"

#include <QCoroTask>
#include <optional>
#include <type_traits>
#include <variant>

// What an account call ended with: its value, or the AuthError it threw.
template <typename T> struct AuthOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::optional<tallomar::AuthError> error;
};

template <typename T> QCoro::Task<AuthOutcome<T>> capturing(QCoro::Task<T> task)
{
    AuthOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value = std::monostate{};
        } else {
            outcome.value = co_await task;
        }
    } catch (const tallomar::AuthError& error) {
        outcome.error = error;
    }
    co_return outcome;
}

// Runs the call to its end in a nested event loop.
template <typename T> AuthOutcome<T> outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(capturing(std::move(task)));
}
