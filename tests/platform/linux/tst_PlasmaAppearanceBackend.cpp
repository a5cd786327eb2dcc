// SPDX-License-Identifier: GPL-3.0-or-later
// KDE Plasma's light and dark through kdeglobals and plasma-apply-colorscheme. The tool is a fake
// command executor that does what the real one does: it looks the scheme up among the installed
// .colors files, answers an unknown or current scheme with success and a message, and otherwise
// writes the scheme's name and window colors into kdeglobals. kdeglobals and the scheme files live
// in a temporary directory.

#include "AwaitTask.h"
#include "platform/linux/PlasmaAppearanceBackend.h"

#include "core/SystemStateFailure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace zorvik;
using zorvik::testing::awaited;

namespace {

// The fake answers only this exact path and throws for any other, so the "missing" failure case
// gets its error just by handing the backend a different program path.
const QString program = QStringLiteral("/usr/bin/plasma-apply-colorscheme");
// Window backgrounds as comma-separated triples; tests label a scheme light or dark by which of
// these two its window group holds.
const QString lightWindow = QStringLiteral("239,240,241");
const QString darkWindow = QStringLiteral("32,35,38");

// Creates the parent directories first, so config/, xdg/ and the scheme directories under the
// temporary root appear on first write. Returns false if the file cannot be opened or if fewer
// bytes than given are written; Truncate drops any earlier content.
bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

// A missing or unreadable file yields an empty string, so schemeIn on a kdeglobals that does not
// exist gives an empty name.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What kdeglobals holds after Plasma applied a scheme with window background `window`.
QByteArray kdeglobals(const QString& scheme, const QString& window) {
    // An empty window leaves out the whole [Colors:Window] group. The fake tool relies on this
    // when a scheme file has no BackgroundNormal, because captured(1) of a failed match is empty.
    QByteArray text = "[General]\nColorScheme=" + scheme.toUtf8() + "\nwidgetStyle=Breeze\n\n";
    if (!window.isEmpty())
        text += "[Colors:Window]\nBackgroundNormal=" + window.toUtf8() + "\nForegroundNormal=35,38,41\n\n";
    return text + "[KDE]\nLookAndFeelPackage=org.kde.breeze.desktop\n";
}

// The scheme's own name in kdeglobals, as the fake tool reads it.
QString schemeIn(const QString& kdeglobalsPath) {
    // MultilineOption lets ^ and $ match at each line, and the first such line wins, so
    // "ColorScheme=BreezeDark" yields "BreezeDark". The group the line sits in is not checked.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^ColorScheme=(.*)$"), QRegularExpression::MultilineOption)
            .match(readFile(kdeglobalsPath));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Stands in for the command runner handed to the backend, and keeps kdeglobals in the temporary
// directory in step with what it was asked to apply.
class FakePlasmaApplyColorScheme final : public CommandExecuting {
public:
    FakePlasmaApplyColorScheme(QString kdeglobalsPath, QStringList schemeDirectories)
        : kdeglobals_(std::move(kdeglobalsPath)), schemeDirectories_(std::move(schemeDirectories)) {}

    // One entry per invocation, as the path and arguments joined by spaces. Tests compare it
    // whole, so an extra or repeated run fails them.
    QStringList calls;
    // Schemes the tool does not find although their files exist.
    QStringList unknown;
    // Non-zero: the tool fails with this status and message.
    int failingStatus = 0;
    // Goes in the third field of the result; the other answers leave that field empty and put
    // their message in the second.
    QString failingMessage;

    // The coroutine finishes without suspending. An exception thrown by answer leaves the
    // coroutine and reaches whoever awaits the task.
    QCoro::Task<CommandResult> run(QString path, QStringList arguments) override {
        co_return answer(path, arguments);
    }

private:
    CommandResult answer(const QString& path, const QStringList& arguments) {
        // Recorded before any check, so runs that throw or fail still show up in calls.
        calls << (QStringList{path} + arguments).join(QLatin1Char(' '));
        if (path != program)
            throw SystemStateFailure(path, QStringLiteral("No such file or directory"));
        // Checked before kdeglobals is read, so a failing run leaves the file untouched.
        if (failingStatus != 0)
            return {failingStatus, QString(), failingMessage};
        // value(0) gives an empty name when there are no arguments; no installed file has that
        // base name, so the call ends in the "could not find" answer.
        const QString requested = arguments.value(0);
        // Like the unknown case below, this reports status 0 and writes nothing; only the message
        // tells it apart from a real switch.
        if (schemeIn(kdeglobals_) == requested)
            return {0,
                    QStringLiteral(
                        "The requested theme \"%1\" is already set as the theme for the current Plasma "
                        "session.\n")
                        .arg(requested),
                    QString()};
        QStringList available;
        QString found;
        // Directories are walked in constructor order, user schemes before system ones. The
        // expected listing "BreezeClassic, BreezeLight" depends on QDir's default name order.
        for (const QString& directory : schemeDirectories_) {
            for (const QFileInfo& file :
                 QDir(directory).entryInfoList({QStringLiteral("*.colors")}, QDir::Files)) {
                // A hidden scheme is left out of both the list of options and the lookup, as if
                // its file were absent.
                if (unknown.contains(file.completeBaseName()))
                    continue;
                available << file.completeBaseName();
                // found.isEmpty() keeps the first hit, so a user copy of a scheme shadows a system
                // copy of the same name.
                if (found.isEmpty() && file.completeBaseName() == requested)
                    found = file.filePath();
            }
        }
        // Still status 0: the tool itself does not fail here, and the "does not find it" test
        // expects the backend to notice that kdeglobals still names the old scheme.
        if (found.isEmpty())
            return {0,
                    QStringLiteral(
                        "Could not find theme \"%1\". The theme should be one of the following options: %2\n")
                        .arg(requested, available.join(QStringLiteral(", "))),
                    QString()};
        // Reads the window background from the chosen scheme file. For a BreezeDark file installed
        // with darkWindow, captured(1) is "32,35,38", and that value is written into kdeglobals.
        const QRegularExpressionMatch window =
            QRegularExpression(QStringLiteral("^BackgroundNormal=(.*)$"), QRegularExpression::MultilineOption)
                .match(readFile(found));
        // Rewrites the whole file rather than editing it, and ignores whether the write succeeded.
        writeFile(kdeglobals_, kdeglobals(requested, window.captured(1)));
        return {0,
                QStringLiteral("Successfully applied the color scheme %1 to your current Plasma session\n")
                    .arg(requested),
                QString()};
    }

    QString kdeglobals_;
    QStringList schemeDirectories_;
};

// Runs the operation and returns the SystemStateFailure's description, or "(no failure)". A test
// whose expected failure never comes then fails with a readable mismatch instead of an uncaught
// exception. Other exception types are not caught.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const SystemStateFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class TestPlasmaAppearanceBackend : public QObject {
    Q_OBJECT

private:
    // Replaced in init for each test function and each data row, so every case starts with an
    // empty directory tree.
    std::unique_ptr<QTemporaryDir> root_;
    // Shared between the test and every backend it builds, so a test can set failures before a run
    // and read calls afterwards.
    std::shared_ptr<FakePlasmaApplyColorScheme> tool_;

    // The fake writes only to this user file; systemConfig is only ever written by tests.
    QString userConfig() const { return root_->filePath(QStringLiteral("config/kdeglobals")); }
    QString systemConfig() const { return root_->filePath(QStringLiteral("xdg/kdeglobals")); }
    QString userSchemes() const { return root_->filePath(QStringLiteral("data/color-schemes")); }
    QString systemSchemes() const { return root_->filePath(QStringLiteral("usr/color-schemes")); }

    // Without a directory the scheme goes to the system scheme directory. The file carries the
    // window group and a [General] Name equal to the file's base name.
    bool installScheme(const QString& name, const QString& window, const QString& directory = {}) {
        return writeFile(QDir(directory.isEmpty() ? systemSchemes() : directory)
                             .filePath(name + QStringLiteral(".colors")),
                         "[Colors:Window]\nBackgroundNormal=" + window.toUtf8() +
                             "\nForegroundNormal=35,38,41\n\n[General]\nName=" + name.toUtf8() + "\n");
    }

    // The schemes of Plasma 5.22 and later.
    bool installPlasmaSchemes() {
        // The && chain stops at the first write that fails, and the caller's QVERIFY then reports
        // it.
        return installScheme(QStringLiteral("BreezeLight"), lightWindow) &&
               installScheme(QStringLiteral("BreezeDark"), darkWindow) &&
               installScheme(QStringLiteral("BreezeClassic"), lightWindow);
    }

    // Config files and scheme directories are passed user first, matching the order the fake
    // searches. Each call builds a fresh backend that shares tool_.
    std::unique_ptr<PlasmaAppearanceBackend> backend() {
        return std::make_unique<PlasmaAppearanceBackend>(
            tool_, PlasmaAppearanceBackend::Paths{
                       program, {userConfig(), systemConfig()}, {userSchemes(), systemSchemes()}});
    }

private Q_SLOTS:
    // Runs before every test function and every data row.
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY2(root_->isValid(), qPrintable(root_->errorString()));
        tool_ = std::make_shared<FakePlasmaApplyColorScheme>(userConfig(),
                                                             QStringList{userSchemes(), systemSchemes()});
    }

    void readsTheAppearance_data() {
        QTest::addColumn<QByteArray>("user"); // the user's kdeglobals; empty: none
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<AppearanceChoice>("expected");
        // With no kdeglobals anywhere, the expected answer is light.
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << AppearanceChoice::light;
        QTest::newRow("BreezeDark") << kdeglobals("BreezeDark", darkWindow) << QByteArray()
                                    << AppearanceChoice::dark;
        QTest::newRow("BreezeLight") << kdeglobals("BreezeLight", lightWindow) << QByteArray()
                                     << AppearanceChoice::light;
        // The window colors are what programs show, whatever the scheme is called.
        QTest::newRow("colors over name")
            << kdeglobals("OceanDark", lightWindow) << QByteArray() << AppearanceChoice::light;
        // A hex window color is accepted too; "#202326" is expected to read as dark.
        QTest::newRow("hex color") << kdeglobals("Custom", "#202326") << QByteArray()
                                   << AppearanceChoice::dark;
        // A key carrying a [$e] suffix still counts as the window background.
        QTest::newRow("entry with flags") << QByteArray("[Colors:Window]\nBackgroundNormal[$e]=32,35,38\n")
                                          << QByteArray() << AppearanceChoice::dark;
        // There is no color group, so the expected dark comes from Nordic's installed file, whose
        // window is 46,52,64 (installed in readsTheAppearance).
        QTest::newRow("no colors, the scheme's file")
            << QByteArray("[General]\nColorScheme=Nordic\n") << QByteArray() << AppearanceChoice::dark;
        // SweetDark has no file, so only its name can decide the answer.
        QTest::newRow("no colors, no file, the name")
            << QByteArray("[General]\nColorScheme=SweetDark\n") << QByteArray() << AppearanceChoice::dark;
        QTest::newRow("the system's file")
            << QByteArray() << kdeglobals("BreezeDark", darkWindow) << AppearanceChoice::dark;
        QTest::newRow("the user's file first")
            << kdeglobals("BreezeLight", lightWindow) << kdeglobals("BreezeDark", darkWindow)
            << AppearanceChoice::light;
    }

    void readsTheAppearance() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(AppearanceChoice, expected);
        QVERIFY(installPlasmaSchemes());
        // Needed by the "no colors, the scheme's file" row; the other rows ignore it.
        QVERIFY(installScheme(QStringLiteral("Nordic"), QStringLiteral("46,52,64")));
        if (!user.isEmpty())
            QVERIFY(writeFile(userConfig(), user));
        if (!system.isEmpty())
            QVERIFY(writeFile(systemConfig(), system));

        QCOMPARE(awaited(backend()->currentAppearance()), expected);
        // Reading the appearance must never run the tool.
        QCOMPARE(tool_->calls, QStringList{});
    }

    void darkThenLightPutsBackTheScheme_data() {
        QTest::addColumn<QString>("before");        // "" for no kdeglobals at all
        QTest::addColumn<QStringList>("installed"); // light window colors unless the name says dark
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("light");
        QTest::addColumn<int>("darkRequests");
        // Scheme names installed by the test below: ones ending in "Dark" get darkWindow, all
        // others lightWindow.
        const QStringList plasma{"BreezeLight", "BreezeDark", "BreezeClassic"};
        // Each case runs once with one dark request and once with two. With two, the second
        // request finds kdeglobals already dark.
        for (int requests : {1, 2}) {
            const char* twice = requests == 2 ? ", dark twice" : "";
            QTest::addRow("%s%s", "BreezeLight", twice) << "BreezeLight" << plasma << "BreezeDark"
                                                        << "BreezeLight" << requests;
            QTest::addRow("%s%s", "BreezeClassic", twice) << "BreezeClassic" << plasma << "BreezeDark"
                                                          << "BreezeClassic" << requests;
            QTest::addRow("%s%s", "Plasma before 5.22", twice)
                << "Breeze" << QStringList{"Breeze", "BreezeDark"} << "BreezeDark"
                << "Breeze" << requests;
            QTest::addRow("%s%s", "own pair", twice)
                << "NordLight" << (plasma + QStringList{"NordLight", "NordDark"}) << "NordDark"
                << "NordLight" << requests;
            // Solarized has no dark partner, so dark falls back to BreezeDark, and light must
            // still bring back Solarized.
            QTest::addRow("%s%s", "no dark variant", twice)
                << "Solarized" << (plasma + QStringList{"Solarized"}) << "BreezeDark"
                << "Solarized" << requests;
            // Plasma's default is applied by name when light comes back.
            QTest::addRow("%s%s", "nothing set", twice) << "" << plasma << "BreezeDark"
                                                        << "BreezeLight" << requests;
        }
    }

    // For the "own pair" row: NordLight is current, dark applies NordDark, light applies
    // NordLight, and calls holds exactly those two runs.
    void darkThenLightPutsBackTheScheme() {
        QFETCH(QString, before);
        QFETCH(QStringList, installed);
        QFETCH(QString, dark);
        QFETCH(QString, light);
        QFETCH(int, darkRequests);
        for (const QString& name : installed)
            QVERIFY(installScheme(name, name.endsWith(QLatin1String("Dark")) ? darkWindow : lightWindow));
        if (!before.isEmpty())
            QVERIFY(writeFile(userConfig(), kdeglobals(before, lightWindow)));
        const auto plasma = backend();
        // The backend reads the starting state before any switch, which gives it the scheme to
        // return to.
        QCOMPARE(awaited(plasma->currentAppearance()), AppearanceChoice::light);

        for (int i = 0; i < darkRequests; ++i)
            awaited(plasma->setAppearance(AppearanceChoice::dark));
        // schemeIn reads what the fake wrote, so this checks which scheme the backend asked for.
        QCOMPARE(schemeIn(userConfig()), dark);
        QCOMPARE(awaited(plasma->currentAppearance()), AppearanceChoice::dark);
        awaited(plasma->setAppearance(AppearanceChoice::light));

        QCOMPARE(schemeIn(userConfig()), light);
        QCOMPARE(awaited(plasma->currentAppearance()), AppearanceChoice::light);
        // One run each way: a request for what is already there runs nothing.
        QCOMPARE(tool_->calls,
                 (QStringList{program + QLatin1Char(' ') + dark, program + QLatin1Char(' ') + light}));
    }

    // After a crash only the dark scheme survives: a new backend goes to its light variant.
    void newBackendGoesToTheLightScheme_data() {
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("light");
        QTest::newRow("BreezeDark") << "BreezeDark"
                                    << QStringList{"BreezeLight", "BreezeDark", "BreezeClassic"}
                                    << "BreezeLight";
        QTest::newRow("Plasma before 5.22")
            << "BreezeDark" << QStringList{"Breeze", "BreezeDark"} << "Breeze";
        QTest::newRow("own pair") << "NordDark"
                                  << QStringList{"BreezeLight", "BreezeDark", "NordLight", "NordDark"}
                                  << "NordLight";
        QTest::newRow("no light variant: Breeze")
            << "Nightfox" << QStringList{"BreezeLight", "BreezeDark", "Nightfox"} << "BreezeLight";
    }

    void newBackendGoesToTheLightScheme() {
        QFETCH(QString, dark);
        QFETCH(QStringList, installed);
        QFETCH(QString, light);
        // Names containing "Light", plus Breeze and BreezeClassic, get the light window; all
        // others, Nightfox included, get the dark one.
        for (const QString& name : installed)
            QVERIFY(installScheme(name, name.contains(QLatin1String("Light")) ||
                                                name == QLatin1String("Breeze") ||
                                                name == QLatin1String("BreezeClassic")
                                            ? lightWindow
                                            : darkWindow));
        QVERIFY(writeFile(userConfig(), kdeglobals(dark, darkWindow)));

        // A brand-new backend that never switched to dark itself.
        awaited(backend()->setAppearance(AppearanceChoice::light));

        QCOMPARE(schemeIn(userConfig()), light);
        // Exactly one run, for the light scheme.
        QCOMPARE(tool_->calls, QStringList{program + QLatin1Char(' ') + light});
    }

    // After the backend goes dark, Solarized is written straight into kdeglobals without the tool,
    // standing for a light scheme the user picked. The later light request finds light already in
    // place and runs nothing, so Solarized stays.
    void usersLightSchemeStands() {
        QVERIFY(installPlasmaSchemes());
        // Installed in the user scheme directory rather than the system one.
        QVERIFY(installScheme(QStringLiteral("Solarized"), lightWindow, userSchemes()));
        QVERIFY(writeFile(userConfig(), kdeglobals(QStringLiteral("BreezeLight"), lightWindow)));
        const auto plasma = backend();
        awaited(plasma->setAppearance(AppearanceChoice::dark));
        QVERIFY(writeFile(userConfig(), kdeglobals(QStringLiteral("Solarized"), lightWindow)));

        awaited(plasma->setAppearance(AppearanceChoice::light));

        QCOMPARE(schemeIn(userConfig()), QStringLiteral("Solarized"));
        QCOMPARE(tool_->calls, QStringList{program + QStringLiteral(" BreezeDark")});
    }

    // Whatever goes wrong, the backend says so: it never reports a switch that did not happen.
    void failuresAreClear_data() {
        // Which failure to set up; the names are matched in failuresAreClear.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        const QString operation =
            QStringLiteral("Change appearance through plasma-apply-colorscheme failed: ");
        // %1 is replaced in failuresAreClear by both scheme directories, user first.
        QTest::newRow("no dark scheme installed")
            << "only light"
            << operation + "no dark color scheme for \"BreezeLight\" is installed (looked in %1)";
        QTest::newRow("the tool does not find it")
            << "unknown"
            << operation + "the color scheme is still \"BreezeLight\", not \"BreezeDark\": Could not find "
                           "theme \"BreezeDark\". The theme should be one of the following options: "
                           "BreezeClassic, BreezeLight";
        // The status and the tool's message appear in the description, with the message's trailing
        // newline gone.
        QTest::newRow("the tool fails")
            << "fails"
            << operation + "/usr/bin/plasma-apply-colorscheme BreezeDark ended with status 1: "
                           "qt.qpa.xcb: could not connect to display";
        QTest::newRow("the tool is missing")
            << "missing"
            << "/nowhere/plasma-apply-colorscheme failed: No such file or directory";
        // BreezeDark is installed with light window colors, so the tool's run succeeds and
        // kdeglobals names BreezeDark, yet the window stays light.
        QTest::newRow("a dark name with light colors")
            << "light colors"
            << operation + "Plasma's window colors are still light under the color scheme "
                           "\"BreezeDark\"";
    }

    void failuresAreClear() {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        QVERIFY(installScheme(QStringLiteral("BreezeLight"), lightWindow));
        QVERIFY(installScheme(QStringLiteral("BreezeClassic"), lightWindow));
        // In the "only light" case BreezeDark is never installed.
        if (failure != QLatin1String("only light"))
            QVERIFY(installScheme(QStringLiteral("BreezeDark"),
                                  failure == QLatin1String("light colors") ? lightWindow : darkWindow));
        QVERIFY(writeFile(userConfig(), kdeglobals(QStringLiteral("BreezeLight"), lightWindow)));
        // The file exists, so a lookup in the directories finds BreezeDark, but the fake reports
        // it unknown.
        if (failure == QLatin1String("unknown"))
            tool_->unknown << QStringLiteral("BreezeDark");
        if (failure == QLatin1String("fails")) {
            tool_->failingStatus = 1;
            tool_->failingMessage = QStringLiteral("qt.qpa.xcb: could not connect to display\n");
        }
        // Built here instead of through backend() so the program path can vary per row.
        PlasmaAppearanceBackend plasma(tool_, {failure == QLatin1String("missing")
                                                   ? QStringLiteral("/nowhere/plasma-apply-colorscheme")
                                                   : program,
                                               {userConfig(), systemConfig()},
                                               {userSchemes(), systemSchemes()}});

        // The placeholder becomes, for example, "<root>/data/color-schemes,
        // <root>/usr/color-schemes".
        QCOMPARE(describe([&] { awaited(plasma.setAppearance(AppearanceChoice::dark)); }),
                 QString(expected).replace(QStringLiteral("%1"),
                                           userSchemes() + QStringLiteral(", ") + systemSchemes()));
    }

    void unreadableConfigurationIsAFailure() {
        // Opening a directory as a file fails, which makes kdeglobals unreadable without touching
        // permissions.
        QVERIFY(QDir().mkpath(userConfig())); // a directory where the file should be
        // section(':', 0, 1) keeps the text up to the second colon, dropping the reason text after
        // the path; this assumes the temporary path itself holds no colon.
        QCOMPARE(describe([&] { awaited(backend()->currentAppearance()); }).section(QLatin1Char(':'), 0, 1),
                 QStringLiteral("Read appearance through kdeglobals failed: cannot read ") + userConfig());
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestPlasmaAppearanceBackend)
#include "tst_PlasmaAppearanceBackend.moc"
