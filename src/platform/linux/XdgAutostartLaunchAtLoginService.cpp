// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XdgAutostartLaunchAtLoginService.h"

#include "core/RegularFile.h"
#include "core/WorkModesProductIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zorvik {

// Used only for the unwritableProgramPath failure of registerItem.
const QString XdgAutostartLaunchAtLoginService::errorDomain =
    QStringLiteral("com.zorvik.workmodes.autostart");

namespace {

// File failures carry this domain with a QFileDevice::FileError code.
const QString fileDomain = QStringLiteral("QFileDevice");

// Characters that make the desktop-entry format quote an Exec argument.
bool needsQuoting(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

bool isControl(QChar c) {
    // entryText refuses a path holding any of these C0 controls or DEL.
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The value of `key` in the [Desktop Entry] group, or a null string.
QString desktopEntryValue(const QStringList& lines, const QString& key) {
    // Keys outside [Desktop Entry] are skipped, and the first match wins. Key and value are
    // trimmed, so "Hidden = true" yields "true".
    bool inGroup = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return line.mid(equals + 1).trimmed();
    }
    return {};
}

// Undoes the string escapes of a desktop-entry value (\s, \n, \t, \r, \\).
QString unescapeValue(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result += QLatin1Char(' ');
            break;
        case 'n':
            result += QLatin1Char('\n');
            break;
        case 't':
            result += QLatin1Char('\t');
            break;
        case 'r':
            result += QLatin1Char('\r');
            break;
        // Any other escaped character stands for itself, which turns a doubled backslash back into
        // one.
        default:
            result += next;
            break;
        }
    }
    return result;
}

} // namespace

XdgAutostartLaunchAtLoginService::XdgAutostartLaunchAtLoginService()
    : XdgAutostartLaunchAtLoginService(
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/autostart"),
          QCoreApplication::applicationFilePath()) {}

XdgAutostartLaunchAtLoginService::XdgAutostartLaunchAtLoginService(QString autostartDirectory,
                                                                   QString executablePath)
    : directory_(std::move(autostartDirectory)), executable_(std::move(executablePath)) {}

QString XdgAutostartLaunchAtLoginService::entryPath() const {
    return directory_ + QLatin1Char('/') + WorkModesProductIdentity::bundleIdentifier +
           QStringLiteral(".desktop");
}

QByteArray XdgAutostartLaunchAtLoginService::entryText(const QString& executablePath) {
    if (!QDir::isAbsolutePath(executablePath))
        return {};
    QString argument;
    bool quoted = false;
    for (const QChar c : executablePath) {
        if (isControl(c))
            return {};
        quoted = quoted || needsQuoting(c);
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            argument += QLatin1Char('\\');
        argument += c;
    }
    // All four escaped characters are also reserved, so an unquoted path has no added backslashes.
    // For example, "/opt/My App/run" becomes "\"/opt/My App/run\"".
    if (quoted)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    else
        argument = executablePath;
    // The value is a string too, whose own escape for a backslash applies on top of the quoting,
    // and a literal percent sign is doubled so it is not read as a field code.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Done after the quoting, so /opt/100%/app is written as /opt/100%%/app.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));

    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + WorkModesProductIdentity::displayName + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + argument + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // Written true so that the GNOME check in status passes.
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString XdgAutostartLaunchAtLoginService::programOfExec(const QString& execValue) {
    // Undoing the string escapes first reverses the outer doubling of entryText; the quote parsing
    // below then drops the quoting backslashes. For example, "\"/a\\\\$b\"" becomes "\"/a\\$b\""
    // and then /a$b.
    const QString value = unescapeValue(execValue).trimmed();
    QString program;
    if (value.startsWith(QLatin1Char('"'))) {
        bool closed = false;
        for (qsizetype i = 1; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                program += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                closed = true;
                break;
            } else {
                program += c;
            }
        }
        // A quote that never closes gives an empty program, which status reports as notFound.
        if (!closed)
            return {};
    } else {
        // An unquoted program runs up to the first white space, and the arguments after it are
        // ignored.
        const qsizetype end = value.indexOf(QRegularExpression(QStringLiteral("\\s")));
        program = end < 0 ? value : value.left(end);
    }
    // Only doubled percent signs are restored; other field codes stay in the program name.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

LaunchAtLoginStatus XdgAutostartLaunchAtLoginService::status() const {
    std::optional<QByteArray> text;
    try {
        // Any other file failure counts as failed. An empty result means the entry is absent.
        text = readRegularFile(entryPath());
    } catch (const FileFailure& failure) {
        // The desktop skips a link to nothing just as a missing program.
        return failure.cause == FileFailure::Cause::danglingLink ? LaunchAtLoginStatus::notFound
                                                                 : LaunchAtLoginStatus::failed;
    }
    if (!text)
        return LaunchAtLoginStatus::notRegistered;
    const QStringList lines = QString::fromUtf8(*text).split(QLatin1Char('\n'));

    // The desktop reads a hidden entry as deleted; GNOME also skips one it was told to.
    if (desktopEntryValue(lines, QStringLiteral("Hidden")) == QLatin1String("true"))
        return LaunchAtLoginStatus::notRegistered;
    if (desktopEntryValue(lines, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return LaunchAtLoginStatus::notRegistered;

    // A missing Exec gives an empty program and so notFound.
    const QString program = programOfExec(desktopEntryValue(lines, QStringLiteral("Exec")));
    if (program.isEmpty())
        return LaunchAtLoginStatus::notFound;
    // A bare name is looked up on PATH; findExecutable returns empty when it finds nothing.
    const QString resolved =
        QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo target(resolved);
    if (resolved.isEmpty() || !target.isFile() || !target.isExecutable())
        return LaunchAtLoginStatus::notFound;
    return LaunchAtLoginStatus::enabled;
}

void XdgAutostartLaunchAtLoginService::registerItem() {
    // The path is checked before anything is touched on disk, so an unwritable path creates no
    // folder. The new text has no Hidden key, so writing it over a hidden or stale entry
    // re-enables it.
    const QByteArray text = entryText(executable_);
    if (text.isEmpty())
        throw LaunchAtLoginFailure(
            errorDomain, unwritableProgramPath,
            QStringLiteral("The program path %1 cannot be written in an autostart entry").arg(executable_));
    try {
        createFolder(directory_);
    } catch (const FileFailure& failure) {
        // A folder that cannot be made is reported as an OpenError.
        throw LaunchAtLoginFailure(fileDomain, QFileDevice::OpenError, failure.description());
    }
    try {
        // An atomic write replaces any existing entry whole.
        writeFileAtomically(entryPath(), text);
    } catch (const FileFailure& failure) {
        throw LaunchAtLoginFailure(fileDomain, QFileDevice::WriteError, failure.description());
    }
}

void XdgAutostartLaunchAtLoginService::unregisterItem() {
    try {
        removeFileIfPresent(entryPath());
    } catch (const FileFailure& failure) {
        // A removal failure is reported as a RemoveError.
        throw LaunchAtLoginFailure(fileDomain, QFileDevice::RemoveError, failure.description());
    }
}

} // namespace zorvik
