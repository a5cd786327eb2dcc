// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MemoryReclaimer.h"

#include <QStringList>

namespace zorvik::testing {

// Records "mark" and "reclaim" in the order they were asked for.
class RecordingReclaimer final : public platform::MemoryReclaimer {
public:
    QStringList calls;
    void mark() override { calls << QStringLiteral("mark"); }
    long long reclaim() override {
        calls << QStringLiteral("reclaim");
        return 0;
    }
};

} // namespace zorvik::testing
