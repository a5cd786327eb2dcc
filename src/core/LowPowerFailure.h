// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// The power source or the low-power state could not be read or switched; one text, which is also its text
// form.
class LowPowerFailure final : public Failure {
public:
    explicit LowPowerFailure(QString description) : text(std::move(description)) {}
    QString description() const override { return text; }
    bool operator==(const LowPowerFailure& other) const { return text == other.text; }

    QString text;
};

} // namespace zorvik
