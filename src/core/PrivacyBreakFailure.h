// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// The work modes' general failure: one text, which is also its text form.
class PrivacyBreakFailure final : public Failure {
public:
    explicit PrivacyBreakFailure(QString description) : text(std::move(description)) {}
    QString description() const override { return text; }
    bool operator==(const PrivacyBreakFailure& other) const { return text == other.text; }

    QString text;
};

} // namespace zorvik
