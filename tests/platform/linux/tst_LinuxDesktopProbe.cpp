// SPDX-License-Identifier: GPL-3.0-or-later
// The one probe of the running desktop, against a private session bus on which the test owns the
// names a desktop would, and the appearance backend the probe's answer leads to for each desktop,
// each reaching its own desktop's service (here: finding it missing) or failing clearly where no
// supported desktop runs.

#include "AwaitTask.h"
#include "DBusTestBus.h"
#include "GSettingsTestStore.h"

#include "platform/linux/LinuxAppearanceBackend.h"
#include "platform/linux/LinuxDesktop.h"

#include "core/SystemStateFailure.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Runs the operation and returns the description of the SystemStateFailure it throws, or "(no
// failure)" when it finishes. No expected string equals that text, so a row whose call
// unexpectedly succeeds still fails its comparison. Exceptions of any other type pass through and
// fail the test.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const SystemStateFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

// Runs nothing: the backends must find their desktops' services missing.
class NoCommands final : public CommandExecuting {
public:
    // Every call throws a SystemStateFailure carrying the program name. The KDE row's expected
    // text therefore starts with the configured tool path. The co_return is never reached but
    // makes the function a coroutine returning a task.
    QCoro::Task<CommandResult> run(QString program, QStringList) override {
        throw SystemStateFailure(program, QStringLiteral("No such file or directory"));
        co_return CommandResult();
    }
};

} // namespace

// Each row of both tests shares one private bus and one temporary directory, both set up once in
// initTestCase.
class TestLinuxDesktopProbe : public QObject {
    Q_OBJECT

private:
    // Holds the compiled schema directory, the Plasma colour-scheme directory and the kdeglobals
    // and theme paths handed to the backends.
    QTemporaryDir root_;
    // Nothing runs on it but what a test registers.
    DBusTestBus bus_;

private Q_SLOTS:
    // The bus must be running before any row connects to it. Only the xapp schema is compiled into
    // root_/schemas, so the GNOME, MATE and Cinnamon interface schemas are absent there.
    void initTestCase() {
        QVERIFY2(root_.isValid(), qPrintable(root_.errorString()));
        QString error;
        QVERIFY2(bus_.start(&error), qPrintable(error));
        // Schemas of no desktop's appearance: only Cinnamon's portal preference.
        QVERIFY2(compileSchemas({QStringLiteral(ZORVIK_TEST_SCHEMAS "/xapp")},
                                root_.filePath(QStringLiteral("schemas")), &error),
                 qPrintable(error));
    }

    // Stops the private bus once, after every row of both tests has run.
    void cleanupTestCase() { bus_.stop(); }

    // Columns are the XDG_CURRENT_DESKTOP value, the bus names owned while probing, and the
    // expected name(). A colon list resolves to its known entry, so "ubuntu:GNOME" gives GNOME,
    // and matching ignores case. A recognised value beats any running name. Bus names decide only
    // when the value is empty or unknown, so "Unity" with org.xfce.xfdesktop gives XFCE.
    void probeFindsTheDesktop_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GNOME") << "GNOME" << QStringList{} << "GNOME";
        QTest::newRow("Ubuntu") << "ubuntu:GNOME" << QStringList{} << "GNOME";
        QTest::newRow("Budgie") << "Budgie:GNOME" << QStringList{} << "GNOME";
        QTest::newRow("KDE Plasma") << "KDE" << QStringList{} << "KDE Plasma";
        QTest::newRow("Cinnamon") << "X-Cinnamon" << QStringList{} << "Cinnamon";
        QTest::newRow("MATE") << "MATE" << QStringList{} << "MATE";
        QTest::newRow("XFCE") << "XFCE" << QStringList{} << "XFCE";
        QTest::newRow("lower case") << "xfce" << QStringList{} << "XFCE";
        QTest::newRow("the variable wins")
            << "XFCE" << QStringList{QStringLiteral("org.gnome.Shell")} << "XFCE";
        QTest::newRow("unknown") << "Unity" << QStringList{}
                                 << "an unknown desktop (XDG_CURRENT_DESKTOP=Unity)";
        QTest::newRow("unset") << "" << QStringList{}
                               << "an unknown desktop (XDG_CURRENT_DESKTOP is not set)";
        QTest::newRow("unset, GNOME Shell runs")
            << "" << QStringList{QStringLiteral("org.gnome.Shell")} << "GNOME";
        QTest::newRow("unset, plasmashell runs")
            << "" << QStringList{QStringLiteral("org.kde.plasmashell")} << "KDE Plasma";
        QTest::newRow("unset, KWin runs")
            << "" << QStringList{QStringLiteral("org.kde.KWin")} << "KDE Plasma";
        QTest::newRow("unset, Cinnamon runs")
            << "" << QStringList{QStringLiteral("org.Cinnamon")} << "Cinnamon";
        QTest::newRow("unset, xfdesktop runs")
            << "" << QStringList{QStringLiteral("org.xfce.xfdesktop")} << "XFCE";
        QTest::newRow("unset, caja runs") << "" << QStringList{QStringLiteral("org.mate.Caja")} << "MATE";
        QTest::newRow("unknown, xfdesktop runs")
            << "Unity" << QStringList{QStringLiteral("org.xfce.xfdesktop")} << "XFCE";
    }

    void probeFindsTheDesktop() {
        QFETCH(QString, currentDesktop);
        QFETCH(QStringList, running);
        QFETCH(QString, expected);
        const QString owner = QStringLiteral("desktop-owner");
        // A separate client connection owns the names, as a desktop process would, apart from the
        // connection the probe queries.
        QDBusConnection desktopProcess = bus_.connectClient(owner);
        for (const QString& name : running)
            QVERIFY2(desktopProcess.registerService(name), qPrintable(name));

        const RunningDesktop found = probeDesktop(currentDesktop, bus_.connection());
        // Disconnecting releases every name registered above, so the next row starts with none of
        // them owned.
        QDBusConnection::disconnectFromBus(owner);

        QCOMPARE(found.name(), expected);
        // The raw variable value is kept unchanged, including the empty string for the unset rows.
        QCOMPARE(found.currentDesktop, currentDesktop);
    }

    // Each desktop's appearance goes to that desktop's own setting; here none of them exists.
    void appearanceFollowsTheDesktop_data() {
        QTest::addColumn<QString>("currentDesktop");
        // The write column chooses setAppearance(dark) instead of currentAppearance(). Only the
        // KDE row and the unknown or unset desktop rows write.
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        // The GSettings rows fail because initTestCase compiled none of these desktops' interface
        // schemas.
        QTest::newRow("GNOME") << "GNOME" << false
                               << "Read appearance through GSettings failed: GSettings schema "
                                  "org.gnome.desktop.interface is not installed";
        QTest::newRow("MATE") << "MATE" << false
                              << "Read appearance through GSettings failed: GSettings schema "
                                 "org.mate.interface is not installed";
        QTest::newRow("Cinnamon") << "X-Cinnamon" << false
                                  << "Read appearance through GSettings failed: GSettings schema "
                                     "org.cinnamon.desktop.interface is not installed";
        // XFCE reads through xfconf over the private bus, where nothing provides or can activate
        // org.xfce.Xfconf.
        QTest::newRow("XFCE") << "XFCE" << false
                              << "Read appearance through xfconf failed: The name org.xfce.Xfconf was not "
                                 "provided by any .service files";
        // The Plasma write reaches NoCommands with the /nowhere tool path given in Paths below.
        QTest::newRow("KDE Plasma") << "KDE" << true
                                    << "/nowhere/plasma-apply-colorscheme failed: No such file or directory";
        // With no supported desktop, the read and write messages differ only in their verb, and
        // both repeat the variable as the probe reported it.
        QTest::newRow("unknown, read") << "Unity" << false
                                       << "Read appearance failed: no supported desktop found "
                                          "(XDG_CURRENT_DESKTOP=Unity)";
        QTest::newRow("unknown, write") << "Unity" << true
                                        << "Change appearance failed: no supported desktop found "
                                           "(XDG_CURRENT_DESKTOP=Unity)";
        QTest::newRow("unset, write") << "" << true
                                      << "Change appearance failed: no supported desktop found "
                                         "(XDG_CURRENT_DESKTOP is not set)";
    }

    void appearanceFollowsTheDesktop() {
        QFETCH(QString, currentDesktop);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        const QString schemes = root_.filePath(QStringLiteral("color-schemes"));
        // mkpath also succeeds when the directory exists from an earlier row. The empty
        // BreezeDark.colors placed in the Plasma scheme directory precedes the KDE row, whose
        // expected failure is the missing apply tool.
        QVERIFY(QDir().mkpath(schemes));
        QFile breezeDark(schemes + QStringLiteral("/BreezeDark.colors"));
        QVERIFY(breezeDark.open(QIODevice::WriteOnly));
        breezeDark.close();
        // The backend is chosen from this row's probe, made on the same connection it then uses.
        // Each source points inside root_ or at /nowhere, so no real desktop setting is read or
        // changed.
        const auto backend = makeLinuxAppearanceBackend(
            probeDesktop(currentDesktop, bus_.connection()), bus_.connection(),
            std::make_shared<NoCommands>(),
            GSettingsSource{root_.filePath(QStringLiteral("schemas")), nullptr},
            GtkThemes({root_.filePath(QStringLiteral("themes"))}),
            PlasmaAppearanceBackend::Paths{QStringLiteral("/nowhere/plasma-apply-colorscheme"),
                                           {root_.filePath(QStringLiteral("kdeglobals"))},
                                           {schemes}});

        // awaited drives the task to completion, so a failure raised inside the coroutine surfaces
        // here for describe to catch.
        QCOMPARE(describe([&] {
                     if (write)
                         awaited(backend->setAppearance(AppearanceChoice::dark));
                     else
                         awaited(backend->currentAppearance());
                 }),
                 expected);
    }
};

// Runs the tests with a non-GUI application object, which the bus connections and coroutines run
// on.
QTEST_GUILESS_MAIN(TestLinuxDesktopProbe)
#include "tst_LinuxDesktopProbe.moc"
