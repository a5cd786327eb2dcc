// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XdgAutostartEligibility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zorvik {

XdgAutostartEligibility::XdgAutostartEligibility()
    : XdgAutostartEligibility(QCoreApplication::applicationFilePath()) {}

XdgAutostartEligibility::XdgAutostartEligibility(QString executablePath)
    : executable_(std::move(executablePath)) {}

bool XdgAutostartEligibility::allowsPersistentRegistration() const {
    // An empty or relative path cannot be checked where it lies, so it never qualifies.
    if (executable_.isEmpty() || !QDir::isAbsolutePath(executable_))
        return false;
    // canonicalFilePath resolves links and is empty for a missing file, so the real program is
    // judged. A link in /usr/local/bin to a program in a build tree is judged at the build tree.
    const QFileInfo program(QFileInfo(executable_).canonicalFilePath());
    if (program.filePath().isEmpty() || !program.isFile() || !program.isExecutable())
        return false;
    QDir folder = program.dir();
    if (folder.dirName() != QLatin1String("bin"))
        return false;
    // A build tree has its CMakeCache.txt at its top, above every program built in it.
    for (;;) {
        // Each folder from bin up to the root is searched. For /home/u/build/bin/app with
        // /home/u/build/CMakeCache.txt, the result is false.
        if (folder.exists(QStringLiteral("CMakeCache.txt")))
            return false;
        if (folder.isRoot() || !folder.cdUp())
            return true;
    }
}

} // namespace zorvik
