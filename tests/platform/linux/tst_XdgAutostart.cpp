// SPDX-License-Identifier: GPL-3.0-or-later
// Starting at login through the user's autostart folder, in a temporary XDG_CONFIG_HOME, and the
// installed-copy rule, over program files made in a temporary folder.

#include "platform/PlatformFactory.h"
#include "platform/linux/XdgAutostartEligibility.h"
#include "platform/linux/XdgAutostartLaunchAtLoginService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zorvik;

namespace {

// Creates `path` (and its folders) as a program file, executable unless told otherwise.
void makeProgram(const QString& path, bool executable = true) {
    // A failing QVERIFY here returns only from this helper, so the calling test keeps running, but
    // Qt Test still records the failure.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Owner read and write always; ExeOwner is added only when asked, and the "not executable"
    // eligibility row depends on its absence.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}

// Creates any missing folders first, then writes the bytes with WriteOnly, which empties an
// existing file; the QFile destructor closes it on return.
void writeText(const QString& path, const QByteArray& text) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A missing or unreadable file reads as an empty array, so an absent entry fails the comparisons
// instead of throwing.
QByteArray readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the LaunchAtLoginFailure the call threw, or nullopt when it returned normally; any other
// exception type passes through.
std::optional<LaunchAtLoginFailure> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LaunchAtLoginFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

// All paths hang off one temporary tree kept for the whole test case; `program()` is a fake
// installed binary under usr/bin, made once in initTestCase.
class XdgAutostartTest : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QString config() const { return root_.filePath(QStringLiteral("config")); }
    QString autostart() const { return config() + QStringLiteral("/autostart"); }
    // Tests compare against this path, and registeringWritesACompleteEntry also checks that
    // `entryPath()` reports it.
    QString entry() const { return autostart() + QStringLiteral("/com.zorvik.workmodes.desktop"); }
    QString program() const { return root_.filePath(QStringLiteral("usr/bin/zorvik")); }

private Q_SLOTS:
    // Runs once before any test, so XDG_CONFIG_HOME already points into the temporary tree when
    // the factory builds its service.
    void initTestCase() {
        QVERIFY(root_.isValid());
        makeProgram(program());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    }
    // Runs after each test: removeRecursively clears a real folder, and QFile::remove clears the
    // plain file that failuresCarryADomainAndACode puts where the folder belongs.
    void cleanup() {
        QDir(autostart()).removeRecursively();
        QFile::remove(autostart());
    }

    // The factory's service targets the running test binary under XDG_CONFIG_HOME, so this walks
    // notRegistered, then enabled, then notRegistered again. The second unregister must not throw,
    // because an exception would end the test as a failure.
    void theFactoryServiceWritesIntoXdgConfigHome() {
        const auto service = platform::makeLaunchAtLoginService();
        QCOMPARE(service->status(), LaunchAtLoginStatus::notRegistered);
        service->registerItem();
        const QByteArray text = readText(entry());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The test program's own absolute path, since that is what is running.
        QVERIFY(text.contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\n"));
        QCOMPARE(service->status(), LaunchAtLoginStatus::enabled);
        service->unregisterItem();
        QVERIFY(!QFileInfo::exists(entry()));
        QCOMPARE(service->status(), LaunchAtLoginStatus::notRegistered);
        service->unregisterItem(); // nothing left to remove is no failure
    }

    // The whole file is compared, so key order, every line feed and the final line feed are all
    // part of the expected format.
    void registeringWritesACompleteEntry() {
        XdgAutostartLaunchAtLoginService service(autostart(), program());
        service.registerItem();
        const QString expected =
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Zorvik Work Modes\nExec=") + program() +
            QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
        QCOMPARE(QString::fromUtf8(readText(entry())), expected);
        QCOMPARE(service.entryPath(), entry());
    }

    // Each row pairs a program path with its Exec value as it appears in the file. A space makes
    // the whole path quoted. Inside quotes, `"` and `$` each get a backslash, and that backslash
    // is doubled again by the file's string escaping, so `a"b$c` shows as `a\\"b\\$c`. A backslash
    // in the path becomes four, `%` becomes `%%` without quoting, and non-ASCII text stays as it
    // is.
    void programPathsSurviveTheExecSyntax_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/zorvik") << QStringLiteral("/usr/bin/zorvik");
        QTest::newRow("space") << QStringLiteral("/opt/Zorvik Work/bin/zorvik")
                               << QStringLiteral("\"/opt/Zorvik Work/bin/zorvik\"");
        QTest::newRow("quote and dollar")
            << QStringLiteral("/opt/a\"b$c/zorvik") << QStringLiteral("\"/opt/a\\\\\"b\\\\$c/zorvik\"");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/zorvik")
                                   << QStringLiteral("\"/opt/a\\\\\\\\b/zorvik\"");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/zorvik") << QStringLiteral("/opt/100%%/zorvik");
        QTest::newRow("non-ASCII") << QStringLiteral("/home/使用者/bin/zorvik")
                                   << QStringLiteral("/home/使用者/bin/zorvik");
    }
    // Checks both directions: entryText must produce the expected Exec line, and programOfExec
    // must turn that line back into the original path.
    void programPathsSurviveTheExecSyntax() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        const QString text = QString::fromUtf8(XdgAutostartLaunchAtLoginService::entryText(path));
        QVERIFY(text.contains(QStringLiteral("\nExec=") + exec + QLatin1Char('\n')));
        QCOMPARE(XdgAutostartLaunchAtLoginService::programOfExec(exec), path);
    }

    // A trailing `--x %U` still counts as enabled, so only the program part of Exec is compared.
    // Hidden=true or X-GNOME-Autostart-enabled=false gives notRegistered, but only when the key
    // sits in the [Desktop Entry] group. A missing program, no Exec, no group or an unclosed quote
    // gives notFound.
    void statusReadsTheEntryAsTheDesktopDoes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LaunchAtLoginStatus>("status");
        // Built from the real fake program, so the rows that expect enabled point at a file that
        // exists.
        const QByteArray exec = "Exec=" + QFile::encodeName(program()) + "\n";
        using S = LaunchAtLoginStatus;
        QTest::newRow("ours") << "[Desktop Entry]\nType=Application\n" + exec << S::enabled;
        QTest::newRow("with arguments")
            << "[Desktop Entry]\nExec=" + QFile::encodeName(program()) + " --x %U\n"
            << S::enabled;
        QTest::newRow("hidden") << "[Desktop Entry]\n" + exec + "Hidden=true\n" << S::notRegistered;
        QTest::newRow("hidden false") << "[Desktop Entry]\n" + exec + "Hidden=false\n" << S::enabled;
        QTest::newRow("disabled for GNOME")
            << "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n"
            << S::notRegistered;
        QTest::newRow("hidden in another group")
            << "[Desktop Entry]\n" + exec + "[Desktop Action x]\nHidden=true\n"
            << S::enabled;
        QTest::newRow("program gone")
            << QByteArray("[Desktop Entry]\nExec=/nonexistent/zorvik\n") << S::notFound;
        QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << S::notFound;
        QTest::newRow("not a desktop entry") << QByteArray("garbage") << S::notFound;
        QTest::newRow("unclosed quote")
            << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/zorvik\n") << S::notFound;
    }
    void statusReadsTheEntryAsTheDesktopDoes() {
        QFETCH(QByteArray, text);
        writeText(entry(), text);
        // QTEST compares the service's status with this row's "status" column.
        QTEST(XdgAutostartLaunchAtLoginService(autostart(), program()).status(), "status");
    }

    // A folder at the entry path exists but cannot be read as a file, which must give failed
    // rather than notFound.
    void anUnreadableEntryIsAFailedStatus() {
        QVERIFY(QDir().mkpath(entry()));
        QCOMPARE(XdgAutostartLaunchAtLoginService(autostart(), program()).status(),
                 LaunchAtLoginStatus::failed);
    }

    // The entry here both points at a missing program and is hidden, and it reads as
    // notRegistered. Registering rewrites the whole file, so the Hidden key does not survive.
    void registeringReplacesAHiddenOrStaleEntry() {
        writeText(entry(), "[Desktop Entry]\nExec=/nonexistent/zorvik\nHidden=true\n");
        XdgAutostartLaunchAtLoginService service(autostart(), program());
        QCOMPARE(service.status(), LaunchAtLoginStatus::notRegistered);
        service.registerItem();
        QCOMPARE(service.status(), LaunchAtLoginStatus::enabled);
        QVERIFY(!readText(entry()).contains("Hidden"));
    }

    // Covers three failure sources in turn. A plain file blocking the folder gives OpenError, and
    // a non-empty folder at the entry gives RemoveError, both in the QFileDevice domain. An
    // unusable program path gives the service's own domain and code.
    void failuresCarryADomainAndACode() {
        // A file where the autostart folder belongs.
        writeText(autostart(), "");
        XdgAutostartLaunchAtLoginService blocked(autostart(), program());
        std::optional<LaunchAtLoginFailure> failure = failureOf([&] { blocked.registerItem(); });
        QVERIFY(failure);
        QCOMPARE(failure->domain, QStringLiteral("QFileDevice"));
        QCOMPARE(failure->code, qint64(QFileDevice::OpenError));
        QVERIFY(!failure->localizedDescription.isEmpty());
        // Called directly to reset the tree between the cases that share this one test function.
        cleanup();

        // A folder with content where the entry belongs cannot be removed.
        writeText(entry() + QStringLiteral("/inside"), "");
        failure =
            failureOf([&] { XdgAutostartLaunchAtLoginService(autostart(), program()).unregisterItem(); });
        QVERIFY(failure);
        QCOMPARE(failure->domain, QStringLiteral("QFileDevice"));
        QCOMPARE(failure->code, qint64(QFileDevice::RemoveError));
        cleanup();

        // A relative path and a path holding a line feed, which could not fit on the one-line Exec
        // key. Both are refused before any file is written, as the exists check confirms.
        for (const QString& path : {QStringLiteral("bin/zorvik"), QStringLiteral("/opt/a\nb/zorvik")}) {
            failure = failureOf([&] { XdgAutostartLaunchAtLoginService(autostart(), path).registerItem(); });
            QVERIFY(failure);
            QCOMPARE(failure->domain, QStringLiteral("com.zorvik.workmodes.autostart"));
            QCOMPARE(failure->code, qint64(XdgAutostartLaunchAtLoginService::unwritableProgramPath));
            QVERIFY(!QFileInfo::exists(entry()));
        }
    }

    // Paths are relative to a fresh tree whose build folder holds a CMakeCache.txt. The rows show
    // that the program must sit in a folder named bin, outside that build tree, and be executable.
    // A symbolic link is judged by its target: a link in home/bin to a build output is refused,
    // while a link outside any bin folder to usr2/bin is accepted.
    void onlyAnInstalledCopyIsEligible_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("linkedFrom");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("prefix bin") << QStringLiteral("prefix/bin/zorvik") << QString() << true << true;
        QTest::newRow("build tree") << QStringLiteral("build/release/src/app/zorvik") << QString() << true
                                    << false;
        QTest::newRow("bin inside a build tree")
            << QStringLiteral("build/install/bin/zorvik") << QString() << true << false;
        QTest::newRow("not in a bin folder")
            << QStringLiteral("opt/zorvik/zorvik") << QString() << true << false;
        QTest::newRow("not executable") << QStringLiteral("other/bin/zorvik") << QString() << false << false;
        QTest::newRow("linked into a bin folder from a build tree")
            << QStringLiteral("build/src/app/zorvik") << QStringLiteral("home/bin/zorvik") << true << false;
        QTest::newRow("linked to an installed copy")
            << QStringLiteral("usr2/bin/zorvik") << QStringLiteral("home/links/zorvik") << true << true;
    }
    void onlyAnInstalledCopyIsEligible() {
        QFETCH(QString, program);
        QFETCH(QString, linkedFrom);
        QFETCH(bool, executable);
        // A separate tree per row keeps the marker file and programs of one row out of the others.
        QTemporaryDir tree;
        writeText(tree.filePath(QStringLiteral("build/CMakeCache.txt")), "");
        makeProgram(tree.filePath(program), executable);
        QString path = tree.filePath(program);
        if (!linkedFrom.isEmpty()) {
            path = tree.filePath(linkedFrom);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // Creates a symbolic link at the linkedFrom path that points to the program file.
            QVERIFY(QFile::link(tree.filePath(program), path));
        }
        QTEST(XdgAutostartEligibility(path).allowsPersistentRegistration(), "eligible");
    }

    // An empty path, a relative path and a missing file are each refused, while the executable
    // made in initTestCase under usr/bin is accepted.
    void missingOrRelativeProgramsAreNotEligible() {
        QVERIFY(!XdgAutostartEligibility(QString()).allowsPersistentRegistration());
        QVERIFY(!XdgAutostartEligibility(QStringLiteral("usr/bin/zorvik")).allowsPersistentRegistration());
        QVERIFY(!XdgAutostartEligibility(root_.filePath(QStringLiteral("usr/bin/missing")))
                     .allowsPersistentRegistration());
        QVERIFY(XdgAutostartEligibility(program()).allowsPersistentRegistration());
        // This test program lives in a build tree.
        QVERIFY(!platform::makeLaunchAtLoginEligibility()->allowsPersistentRegistration());
    }
};

// The GUI-less main still builds a QCoreApplication, which applicationFilePath in the factory test
// needs.
QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "tst_XdgAutostart.moc"
