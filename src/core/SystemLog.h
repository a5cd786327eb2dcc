// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvik {

// Diagnostics: single lines with one text argument, no levels.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    // `format` holds one "%@", replaced by `argument`.
    void write(const QString& format, const QString& argument) {
        QString line = format;
        line.replace(QLatin1String("%@"), argument);
        writeLine(line);
    }
    virtual void writeLine(const QString& line) = 0;
};

} // namespace zorvik
