// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SyslogSystemLog.h"

#include <cstdio>
#include <syslog.h>

namespace zorvik {

SyslogSystemLog::SyslogSystemLog() {
    // Each line is tagged "zorvik" with the process id.
    openlog("zorvik", LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog() {
    closelog();
}

void SyslogSystemLog::writeLine(const QString& line) {
    const QByteArray text = line.toUtf8();
    // The line is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    syslog(LOG_NOTICE, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace zorvik
