// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// A failed read or write of a desktop or appearance setting: what was attempted and what went wrong.
class SystemStateFailure final : public Failure {
public:
    SystemStateFailure(QString operation, QString detail)
        : operation(std::move(operation)), detail(std::move(detail)) {}

    QString description() const override { return operation + QStringLiteral(" failed: ") + detail; }
    bool operator==(const SystemStateFailure& other) const {
        return operation == other.operation && detail == other.detail;
    }

    QString operation;
    QString detail;
};

} // namespace zorvik
