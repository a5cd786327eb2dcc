// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes a small shell script that stands in for a command-line tool in a test.

#include <QDir>
#include <QFile>
#include <QString>

namespace zorvik::testing {

// Writes `body` as an executable /bin/sh script named `name` into `directory` and returns its path,
// or an empty string when it cannot be written.
inline QString writeFakeTool(const QDir& directory, const QString& name, const QString& body) {
    const QString path = directory.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

} // namespace zorvik::testing
