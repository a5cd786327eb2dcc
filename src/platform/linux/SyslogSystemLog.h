// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemLog.h"

namespace zorvik {

// Lines go to syslog (journald collects them) and to standard error.
class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    ~SyslogSystemLog() override;
    void writeLine(const QString& line) override;
};

} // namespace zorvik
