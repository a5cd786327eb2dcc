// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// Reading, muting or unmuting the audio output failed (the sound server, the device, or a state that does not
// match); one text, which is also its text form.
class OutputMuteFailure final : public Failure {
public:
    explicit OutputMuteFailure(QString description) : text(std::move(description)) {}
    QString description() const override { return text; }
    bool operator==(const OutputMuteFailure& other) const { return text == other.text; }

    QString text;
};

} // namespace zorvik
