// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemLog.h"

#include <QStringList>

namespace zorvik::testing {

// Keeps each written line in order, so a test can check what would have been logged.
class CapturingSystemLog final : public SystemLog {
public:
    void writeLine(const QString& line) override { lines << line; }
    QStringList lines;
};

} // namespace zorvik::testing
