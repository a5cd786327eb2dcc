// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

#include <QString>

#include <exception>

namespace zorvik {

// The text of the exception being handled, for a log line. Call only inside a catch block.
inline QString currentExceptionText() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace zorvik
