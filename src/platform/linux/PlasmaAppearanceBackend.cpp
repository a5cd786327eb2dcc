// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PlasmaAppearanceBackend.h"

#include "platform/linux/SettingChangeWatch.h"
#include "platform/linux/ThemeVariantNames.h"

#include "core/RegularFile.h"
#include "core/SystemStateFailure.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zorvik {

namespace {

// Operation names carried into every SystemStateFailure: reads use the first, switching schemes
// uses the second.
const QString readOperation = QStringLiteral("Read appearance through kdeglobals");
const QString changeOperation = QStringLiteral("Change appearance through plasma-apply-colorscheme");

const QString general = QStringLiteral("General");
const QString colorScheme = QStringLiteral("ColorScheme");
const QString windowColors = QStringLiteral("Colors:Window");
const QString windowBackground = QStringLiteral("BackgroundNormal");

// Plasma's scheme when kdeglobals names none (Plasma 5.22 and later; older Plasma called it Breeze).
const QString defaultScheme = QStringLiteral("BreezeLight");
// Last resort for a dark target when the current scheme has no installed dark variant; only an
// installed name is chosen.
const QStringList fallbackDarkSchemes{QStringLiteral("BreezeDark")};
// Tried in this order for a light target when neither a remembered scheme nor a light variant of
// the current one is installed.
const QStringList fallbackLightSchemes{QStringLiteral("BreezeLight"), QStringLiteral("Breeze"),
                                       QStringLiteral("BreezeClassic")};

// One entry of a KDE configuration file: "[Group]" lines, "Key=Value" lines, "#" comments. A key may
// carry flags such as "[$e]", which do not change its name. nullopt when the file or entry is absent;
// an unreadable file throws.
std::optional<QString> readEntry(const QString& path, const QString& group, const QString& key,
                                 const QString& operation) {
    // Holds nullopt when readRegularFile reports the file absent; that case returns nullopt, while
    // read failures become a SystemStateFailure.
    std::optional<QByteArray> text;
    try {
        text = readRegularFile(path);
    } catch (const FileFailure& failure) {
        throw SystemStateFailure(operation, QStringLiteral("cannot read ") + failure.description());
    }
    if (!text)
        return std::nullopt;
    QString currentGroup;
    std::optional<QString> found;
    // Each line is trimmed and matched on its own. A group is the exact text between the brackets,
    // so "[Colors:Window]" selects "Colors:Window". Entries outside the requested group are
    // skipped.
    for (const QByteArray& raw : text->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            currentGroup = line.mid(1, line.size() - 2);
            continue;
        }
        if (currentGroup != group)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString name = line.left(equals).trimmed();
        // Strips flags so that "ColorScheme[$e]=BreezeDark" still matches the key "ColorScheme".
        if (const qsizetype flags = name.indexOf(QLatin1String("[$")); flags >= 0)
            name.truncate(flags);
        // The last one counts, as in KDE's own reader.
        if (name == key)
            found = line.mid(equals + 1).trimmed();
    }
    return found;
}

// Whether a KDE color ("r,g,b", "r,g,b,a" or "#rrggbb") is dark; nullopt when it is no color.
std::optional<bool> isDarkColor(const QString& text) {
    // Returns true below a gray of 192. For "49,54,59": (539 + 864 + 295) / 32 = 53, which is
    // dark. For "239,240,241": 7674 / 32 = 239, which is light. An alpha part is accepted but
    // never read.
    int red = 0, green = 0, blue = 0;
    // Only the six-digit hex form is parsed; any other text starting with '#' falls to the comma
    // branch and fails there.
    if (text.startsWith(QLatin1Char('#')) && text.size() == 7) {
        bool ok = false;
        const uint rgb = text.mid(1).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        red = int((rgb >> 16) & 0xff);
        green = int((rgb >> 8) & 0xff);
        blue = int(rgb & 0xff);
    } else {
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() != 3 && parts.size() != 4)
            return std::nullopt;
        int values[3] = {};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            values[i] = parts.at(i).trimmed().toInt(&ok);
            if (!ok || values[i] < 0 || values[i] > 255)
                return std::nullopt;
        }
        red = values[0];
        green = values[1];
        blue = values[2];
    }
    // Qt's qGray weighting.
    return (red * 11 + green * 16 + blue * 5) / 32 < 192;
}

// Builds failure text from trimmed stdout, then stderr on the next line, so the tool's explanation
// is shown whichever stream it used.
QString describe(const CommandResult& result) {
    const QString output = result.output.trimmed();
    const QString error = result.error.trimmed();
    if (output.isEmpty())
        return error.isEmpty() ? QStringLiteral("(no output)") : error;
    return error.isEmpty() ? output : output + QLatin1Char('\n') + error;
}

} // namespace

// The program is looked up on PATH, then a fixed path. Config and scheme locations follow Qt's
// standard order with the user's writable location first, so the user's kdeglobals and schemes
// take precedence in entry().
PlasmaAppearanceBackend::Paths PlasmaAppearanceBackend::Paths::session() {
    Paths paths;
    paths.program = QStandardPaths::findExecutable(QStringLiteral("plasma-apply-colorscheme"));
    if (paths.program.isEmpty())
        paths.program = QStringLiteral("/usr/bin/plasma-apply-colorscheme");
    for (const QString& config : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        paths.configFiles << config + QStringLiteral("/kdeglobals");
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths.schemeDirectories << data + QStringLiteral("/color-schemes");
    return paths;
}

PlasmaAppearanceBackend::PlasmaAppearanceBackend(std::shared_ptr<CommandExecuting> commands, Paths paths,
                                                 QDBusConnection sessionBus)
    : commands_(std::move(commands)), paths_(std::move(paths)), sessionBus_(std::move(sessionBus)) {}

PlasmaAppearanceBackend::~PlasmaAppearanceBackend() = default;

// The old relay is dropped first, so a second call replaces the subscription; an empty callback
// only stops watching.
void PlasmaAppearanceBackend::watchChanges(SystemStateChanged changed) {
    watch_.reset();
    if (!changed)
        return;
    // From any sender: the notices come from the program that wrote kdeglobals.
    watch_ = std::make_unique<DBusChangeRelay>(sessionBus_, QString(), std::move(changed));
    watch_->listen(QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                   QStringLiteral("ConfigChanged"));
    watch_->listen(QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"),
                   QStringLiteral("notifyChange"));
}

// The first config file that holds the entry wins. An unreadable file throws rather than falling
// through to the next file.
std::optional<QString> PlasmaAppearanceBackend::entry(const QString& group, const QString& key,
                                                      const QString& operation) const {
    for (const QString& file : paths_.configFiles) {
        if (std::optional<QString> value = readEntry(file, group, key, operation))
            return value;
    }
    return std::nullopt;
}

// An absent or empty ColorScheme entry means Plasma's default scheme.
QString PlasmaAppearanceBackend::currentScheme(const QString& operation) const {
    const std::optional<QString> scheme = entry(general, colorScheme, operation);
    return scheme && !scheme->isEmpty() ? *scheme : defaultScheme;
}

// Lists the base names of *.colors files across all scheme directories, keeping the first
// occurrence of a name found in more than one directory.
QStringList PlasmaAppearanceBackend::installedSchemes() const {
    QStringList names;
    for (const QString& directory : paths_.schemeDirectories) {
        for (const QFileInfo& file : QDir(directory).entryInfoList({QStringLiteral("*.colors")}, QDir::Files))
            names << file.completeBaseName();
    }
    names.removeDuplicates();
    return names;
}

// Decides in three steps: the window background in kdeglobals, then that key in the current
// scheme's file in each scheme directory, then themevariants::isDark on the scheme name. A value
// that is not a parseable color moves on to the next step.
bool PlasmaAppearanceBackend::isDark(const QString& operation) const {
    if (const std::optional<QString> background = entry(windowColors, windowBackground, operation)) {
        if (const std::optional<bool> dark = isDarkColor(*background))
            return *dark;
    }
    const QString scheme = currentScheme(operation);
    for (const QString& directory : paths_.schemeDirectories) {
        const QString file = QDir(directory).filePath(scheme + QStringLiteral(".colors"));
        if (const std::optional<QString> background =
                readEntry(file, windowColors, windowBackground, operation)) {
            if (const std::optional<bool> dark = isDarkColor(*background))
                return *dark;
        }
    }
    return themevariants::isDark(scheme);
}

// kdeglobals and the scheme files are local files, read at once; only the tool is awaited.
QCoro::Task<AppearanceChoice> PlasmaAppearanceBackend::currentAppearance() {
    co_return isDark(readOperation) ? AppearanceChoice::dark : AppearanceChoice::light;
}

// Runs the tool with the scheme name, then re-reads kdeglobals. A zero exit status alone is not
// taken as success; the scheme must now read back as the requested one.
QCoro::Task<> PlasmaAppearanceBackend::apply(QString scheme, QString operation) {
    // The executor is held by the task: it may be shared beyond this backend.
    const std::shared_ptr<CommandExecuting> commands = commands_;
    const QString program = paths_.program;
    QStringList arguments{scheme};
    const CommandResult result = co_await commands->run(program, std::move(arguments));
    if (result.status != 0)
        throw SystemStateFailure(operation, QStringLiteral("%1 %2 ended with status %3: %4")
                                                .arg(paths_.program, scheme)
                                                .arg(result.status)
                                                .arg(describe(result)));
    const QString now = currentScheme(operation);
    if (now != scheme)
        throw SystemStateFailure(operation, QStringLiteral("the color scheme is still \"%1\", not \"%2\": %3")
                                                .arg(now, scheme, describe(result)));
}

// The kind tag lets restoreAppearance recognise a snapshot it can restore directly.
QCoro::Task<AppearanceSnapshot> PlasmaAppearanceBackend::captureAppearance() {
    AppearanceSnapshot snapshot;
    snapshot.insert(QStringLiteral("kind"), QStringLiteral("plasma-color-scheme"));
    snapshot.insert(QStringLiteral("colorScheme"), currentScheme(readOperation));
    co_return snapshot;
}

// A snapshot of another kind or without a scheme name falls back to setAppearance(choice). The
// tool only runs when the scheme differs. replaced_ is cleared only after the restore has
// succeeded.
QCoro::Task<> PlasmaAppearanceBackend::restoreAppearance(AppearanceSnapshot snapshot,
                                                         AppearanceChoice choice) {
    const QJsonValue scheme = snapshot.value(QStringLiteral("colorScheme"));
    if (snapshot.value(QStringLiteral("kind")) != QLatin1String("plasma-color-scheme") ||
        !scheme.isString() || scheme.toString().isEmpty()) {
        co_await setAppearance(choice);
        co_return;
    }
    const QString wanted = scheme.toString();
    if (currentScheme(changeOperation) != wanted)
        co_await apply(wanted, changeOperation);
    replaced_.reset();
}

// The dark or light reading and the scheme are both taken before any change, so every branch works
// from the same starting state.
QCoro::Task<> PlasmaAppearanceBackend::setAppearance(AppearanceChoice choice) {
    const bool dark = isDark(changeOperation);
    const QString scheme = currentScheme(changeOperation);
    const QStringList installed = installedSchemes();
    auto firstInstalled = [&installed](const QStringList& names) -> std::optional<QString> {
        for (const QString& name : names) {
            if (installed.contains(name))
                return name;
        }
        return std::nullopt;
    };

    if (choice == AppearanceChoice::dark) {
        // Already dark, by us or by the user: keep what is remembered.
        if (dark)
            co_return;
        // The dark target is the current scheme's dark variant, or else the fallback. replaced_
        // then remembers the scheme that was replaced, so a later light request can return to it.
        std::optional<QString> target = themevariants::darkVariantAmong(scheme, installed);
        if (!target)
            target = firstInstalled(fallbackDarkSchemes);
        if (!target)
            throw SystemStateFailure(
                changeOperation, QStringLiteral("no dark color scheme for \"%1\" is installed (looked in %2)")
                                     .arg(scheme, paths_.schemeDirectories.join(QStringLiteral(", "))));
        co_await apply(*target, changeOperation);
        // Set only after apply succeeded, so a failed switch leaves any earlier remembered scheme
        // in place.
        replaced_ = scheme;
    } else {
        if (!dark) {
            // Someone made it light meanwhile; their choice stands.
            replaced_.reset();
            co_return;
        }
        // The remembered scheme comes first, so turning light undoes this backend's own dark
        // switch, e.g. returning to the scheme that was active before BreezeDark was applied.
        std::optional<QString> target = replaced_;
        if (!target)
            target = themevariants::lightVariantAmong(scheme, installed);
        if (!target)
            target = firstInstalled(fallbackLightSchemes);
        if (!target)
            throw SystemStateFailure(
                changeOperation,
                QStringLiteral("no light color scheme for \"%1\" is installed (looked in %2)")
                    .arg(scheme, paths_.schemeDirectories.join(QStringLiteral(", "))));
        co_await apply(*target, changeOperation);
        // Forgotten only once applied, so that a failed attempt can be repeated.
        replaced_.reset();
    }
    // apply() only confirms the scheme name; this confirms the colors themselves. For example, a
    // chosen "dark" variant whose window background still reads light fails here.
    if (isDark(changeOperation) != (choice == AppearanceChoice::dark))
        throw SystemStateFailure(
            changeOperation,
            QStringLiteral("Plasma's window colors are still %1 under the color scheme \"%2\"")
                .arg(choice == AppearanceChoice::dark ? QStringLiteral("light") : QStringLiteral("dark"),
                     currentScheme(changeOperation)));
}

} // namespace zorvik
