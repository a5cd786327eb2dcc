// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a task to its end in a nested event loop and returns the text of the failure it threw.
// QCoro::waitFor alone never returns when the awaited task throws, which would hang the test.

#include "core/Failure.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace zorvik::testing {

namespace detail {
template <typename T> QCoro::Task<std::optional<QString>> catchingFailure(QCoro::Task<T> task) {
    try {
        co_await task;
    } catch (const Failure& failure) {
        co_return failure.description();
    }
    co_return std::nullopt;
}
} // namespace detail

template <typename T> std::optional<QString> failureOf(QCoro::Task<T> task) {
    return QCoro::waitFor(detail::catchingFailure(std::move(task)));
}

} // namespace zorvik::testing
