// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// A failed headphone operation. The message is an English diagnostic: the shell logs it and shows
// its own text to the user.
class HeadphoneFailure final : public Failure {
public:
    explicit HeadphoneFailure(QString message) : message(std::move(message)) {}
    QString description() const override { return message; }
    bool operator==(const HeadphoneFailure& other) const { return message == other.message; }

    QString message;
};

} // namespace zorvik
