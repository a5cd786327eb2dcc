// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a task to its end in a nested event loop (a test's stand-in for the caller's co_await) and
// returns its result, or rethrows what it threw. QCoro::waitFor alone never returns when the task
// throws, which would hang the test.

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zorvik::testing {

namespace detail {
template <typename T, typename R>
QCoro::Task<> capturing(QCoro::Task<T> task, std::optional<R>& result, std::exception_ptr& error) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result = true;
        } else {
            result = co_await std::move(task);
        }
    } catch (...) {
        error = std::current_exception();
    }
}
} // namespace detail

template <typename T> T awaited(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    QCoro::waitFor(detail::capturing(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace zorvik::testing
