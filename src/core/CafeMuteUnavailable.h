// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// The current output cannot be muted safely (no settable mute control, or no readable volume to
// recognise it by later). Cafe mode then runs without muting and says why.
class CafeMuteUnavailable final : public Failure {
public:
    explicit CafeMuteUnavailable(QString description) : text(std::move(description)) {}
    QString description() const override { return text; }
    bool operator==(const CafeMuteUnavailable& other) const { return text == other.text; }

    QString text;
};

} // namespace zorvik
