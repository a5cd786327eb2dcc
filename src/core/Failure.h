// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvik {

// Base of every failure value that operations throw. Controllers catch it and keep description().
class Failure {
public:
    virtual ~Failure() = default;
    virtual QString description() const = 0;
};

} // namespace zorvik
