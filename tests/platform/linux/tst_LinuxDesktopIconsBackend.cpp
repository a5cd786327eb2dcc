// SPDX-License-Identifier: GPL-3.0-or-later
// LinuxDesktopIconsBackend against each desktop's real store, all on one private session bus:
// MATE and Cinnamon in GSettings' keyfile store (schemas from tests/platform/linux/schemas), XFCE in
// a real xfconfd, GNOME in a dbusmock stand-in for the shell's extension service
// (tests/mocks/gnome_shell_extensions.py). Another process (gsettings, xfconf-query) checks what
// reached the store.

#include "AwaitTask.h"
#include "DBusTestBus.h"
#include "FakeSystemStateBackends.h"
#include "GSettingsTestStore.h"

#include "platform/linux/LinuxDesktopIconsBackend.h"

#include "core/PersistentSettingRecovery.h"
#include "core/ReversibleSystemStateManager.h"
#include "core/SystemStateFailure.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Drives LinuxDesktopIconsBackend against each desktop's settings store through the DesktopStore
// adapters. Each test writes a starting value, lets a backend read, hide or show the icons, then
// reads the value back in-process and, where possible, through a separate tool. initTestCase
// compiles the schemas, switches GSettings to a keyfile store and starts two private buses; only
// bus_ gets xfconfd and the shell mock. init resets every store to initialValues_ and clears the
// mock's call log before each test and each data row. Backend failures arrive as
// SystemStateFailure, and describe turns them into text for comparison.
const QString ding = QStringLiteral("ding@rastersoft.com");
// Marker text the xfconf and GNOME adapters use for a property or extension that does not exist:
// put deletes or removes on it, and get returns it on a not-found answer, so absence compares like
// any other value.
const QString absent = QStringLiteral("absent");

// One desktop's setting as the test reads and writes it, in text: GVariant text or "unset" for
// GSettings, "int 1" / "uint 1" / "string x" / "absent" for xfconf, the extension's state number or
// "absent" for GNOME Shell.
class DesktopStore {
public:
    virtual ~DesktopStore() = default;
    // Returns false when the store could not be written; callers wrap it in QVERIFY so a broken
    // store fails the test before the backend is exercised.
    virtual bool put(const QString& value) = 0;
    virtual QString get() = 0;
    // The effective value as a separate process reads it.
    virtual QString seenElsewhere() = 0;
};

// Keeps the schema id and key as raw pointers so seenElsewhere can hand them to the gsettings
// tool; they must outlive the object, which holds for the string literals initTestCase passes.
class GSettingsStore final : public DesktopStore {
public:
    GSettingsStore(const char* schemaId, const char* key)
        : schemaId_(schemaId), key_(key), store_(schemaId, key) {}
    bool isValid() const { return store_.isValid(); }
    bool put(const QString& value) override { return store_.put(value); }
    QString get() override { return store_.get(); }
    // The gsettings tool runs as a child process. A failed launch or a nonzero exit yields text
    // starting with "gsettings failed: ", which never equals a GVariant value, so the comparison
    // fails and shows the tool's errors.
    QString seenElsewhere() override {
        const ToolRun run =
            runTool(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QString::fromLatin1(schemaId_), QString::fromLatin1(key_)});
        return run.ran && run.exitCode == 0 ? run.output : QStringLiteral("gsettings failed: ") + run.errors;
    }

private:
    const char* schemaId_;
    const char* key_;
    GSettingsTestStore store_;
};

// Writes go through xfconf-query run with the test bus's environment, and reads go over D-Bus
// GetProperty; both use channel xfce4-desktop and property /desktop-icons/style.
class XfconfStore final : public DesktopStore {
public:
    explicit XfconfStore(const DBusTestBus& bus) : bus_(bus) {}

    bool put(const QString& value) override {
        // Resetting first means the value's type comes from this call alone, e.g. put("uint 1")
        // after "int 2" leaves a uint; put(absent) stops after the reset with the property gone.
        if (!query({QStringLiteral("-r")}))
            return false;
        if (value == absent)
            return true;
        // "uint 1" splits into type "uint" and text "1"; section(' ', 1) keeps everything after
        // the first space, so "string a b" stores "a b".
        const QString type = value.section(QLatin1Char(' '), 0, 0);
        const QString text = value.section(QLatin1Char(' '), 1);
        // -n with -t creates the property afresh with the given type after the reset removed it.
        return query({QStringLiteral("-n"), QStringLiteral("-t"), type, QStringLiteral("-s"), text});
    }

    QString get() override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
        call << QStringLiteral("xfce4-desktop") << QStringLiteral("/desktop-icons/style");
        const QDBusMessage reply = bus_.connection().call(call);
        // PropertyNotFound is reported as absent; any other D-Bus error returns its message, which
        // will not match an expected value and so fails the comparison visibly.
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound")
                       ? absent
                       : reply.errorMessage();
        // Int and UInt come back as "int N" and "uint N", the same text put accepts; any other
        // type is given as the Qt type name plus its text, e.g. a stored string "none" reads as
        // "QString none".
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        switch (value.metaType().id()) {
        case QMetaType::Int:
            return QStringLiteral("int %1").arg(value.toInt());
        case QMetaType::UInt:
            return QStringLiteral("uint %1").arg(value.toUInt());
        default:
            return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
        }
    }

    QString seenElsewhere() override {
        // With no further arguments xfconf-query prints the bare value, which is why the hiding
        // rows expect "0" here rather than "int 0"; a nonzero exit is taken as absent, a run that
        // never started returns its errors.
        const ToolRun run = runXfconfQuery({});
        if (!run.ran)
            return run.errors;
        return run.exitCode == 0 ? run.output : absent;
    }

private:
    // Every xfconf-query call shares the channel and property arguments and runs in the bus's
    // environment, so it reaches the xfconfd on bus_ rather than any other session.
    ToolRun runXfconfQuery(const QStringList& arguments) const {
        return runTool(QStringLiteral("xfconf-query"),
                       QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                   QStringLiteral("-p"), QStringLiteral("/desktop-icons/style")} +
                           arguments,
                       bus_.environment());
    }

    // Logs the arguments and stderr on failure so a failing put shows why, then reports success
    // only for a run that started and exited 0.
    bool query(const QStringList& arguments) const {
        const ToolRun run = runXfconfQuery(arguments);
        if (!run.ran || run.exitCode != 0)
            qWarning("xfconf-query %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                     qPrintable(run.errors));
        return run.ran && run.exitCode == 0;
    }

    // Held by reference: the bus is a member of the test object, and initTestCase creates the
    // adapter only after the bus has started.
    const DBusTestBus& bus_;
};

// Setup goes through the mock's org.freedesktop.DBus.Mock methods; reads use GetExtensionInfo on
// org.gnome.Shell.Extensions, the same interface the backend talks to.
class GnomeShellStore final : public DesktopStore {
public:
    explicit GnomeShellStore(const DBusTestBus& bus) : bus_(bus) {}

    bool put(const QString& value) override {
        if (value == absent)
            return mock(QStringLiteral("RemoveExtension"), {ding});
        // A failed extension carries the error the shell recorded.
        const double state = value.toDouble();
        return mock(
            QStringLiteral("SetExtensionState"),
            {ding, state, state == 3 ? QStringLiteral("TypeError: this._desktops is undefined") : QString()});
    }

    QString get() override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
        call << ding;
        // Each call is a separate D-Bus round trip, so get always reflects the mock's current
        // state rather than anything cached.
        const QDBusMessage reply = bus_.connection().call(call);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorMessage();
        const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        // An empty map means the extension is unknown; otherwise QString::number prints 2.0 as
        // "2", matching the text put was given.
        return info.isEmpty() ? absent : QString::number(info.value(QStringLiteral("state")).toDouble());
    }

    // The mock is the shell itself: there is no other copy to look at.
    QString seenElsewhere() override { return get(); }

    // How often the backend asked the shell to do `method`.
    int calls(const QString& method) const {
        // Counts calls the mock logged on /org/gnome/Shell since the last clearCalls, which init
        // issues before every test.
        return bus_.methodCalls(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                method);
    }

    // Empties the mock's call log so calls() counts only what the current test caused.
    bool clearCalls() const { return mock(QStringLiteral("ClearCalls"), {}); }

private:
    // Yields true only for a method reply; an error reply is logged with the method name and
    // yields false.
    bool mock(const QString& method, const QVariantList& arguments) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus_.connection().call(call);
        if (reply.type() == QDBusMessage::ErrorMessage)
            qWarning("Mock.%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    const DBusTestBus& bus_;
};

// Returns the description of a thrown SystemStateFailure, or "(no failure)" when none was thrown,
// so a test expecting a failure fails with a readable mismatch instead of an unexpected pass;
// other exception types propagate.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const SystemStateFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

RunningDesktop named(const QString& currentDesktop) {
    // Pairs desktopNamed's result with the raw name, which failure texts quote, e.g.
    // "XDG_CURRENT_DESKTOP=Unity".
    return {desktopNamed(currentDesktop), currentDesktop};
}

} // namespace

class TestLinuxDesktopIconsBackend : public QObject {
    Q_OBJECT

private:
    // Holds the compiled schema directories, the keyfile GSettings data, xfconfd's store and the
    // recovery journal; everything is deleted with the test object.
    QTemporaryDir root_;
    // Every desktop's store and service.
    DBusTestBus bus_;
    // Nothing runs on this one.
    DBusTestBus bareBus_;
    // Created in initTestCase only after GSettings has been switched to the keyfile store;
    // unique_ptr allows that late construction.
    std::unique_ptr<GSettingsStore> mate_;
    // Cinnamon's visibility lives in the org.nemo.desktop key desktop-layout, hence the name.
    std::unique_ptr<GSettingsStore> nemo_;
    std::unique_ptr<XfconfStore> xfconf_;
    std::unique_ptr<GnomeShellStore> shell_;
    // The defaults every test starts from.
    const std::map<QString, QString> initialValues_{
        {QStringLiteral("MATE"), unset},
        {QStringLiteral("X-Cinnamon"), unset},
        {QStringLiteral("XFCE"), absent},
        {QStringLiteral("GNOME"), QStringLiteral("2")},
    };

    // Any name not matched above, including "GNOME", falls through to the shell adapter.
    DesktopStore& store(const QString& desktop) {
        if (desktop == QLatin1String("MATE"))
            return *mate_;
        if (desktop == QLatin1String("X-Cinnamon"))
            return *nemo_;
        if (desktop == QLatin1String("XFCE"))
            return *xfconf_;
        return *shell_;
    }

    std::unique_ptr<LinuxDesktopIconsBackend> backendFor(const QString& desktop) {
        // A fresh backend on each call, so nothing one backend remembers carries into another;
        // tests that hide and then show keep the returned pointer.
        return std::make_unique<LinuxDesktopIconsBackend>(named(desktop), bus_.connection());
    }

    // Rows for every desktop: (desktop, a setting that shows icons, what hiding leaves, what another
    // process sees then).
    static void addHidingRows() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("hiddenElsewhere");
        QTest::addColumn<int>("hideRequests");
        struct Row {
            const char* name;
            const char* desktop;
            QString before;
            const char* hidden;
            const char* hiddenElsewhere;
        };
        // hiddenElsewhere differs from hidden only for XFCE, where the tool prints the bare
        // number; the uint row checks that hiding keeps the property's unsigned type, and unset or
        // absent rows check that hiding writes an explicit hidden value.
        const Row rows[] = {
            {"MATE true", "MATE", QStringLiteral("true"), "false", "false"},
            {"MATE unset", "MATE", unset, "false", "false"},
            {"Cinnamon all monitors", "X-Cinnamon", QStringLiteral("'true::true'"), "'false::false'",
             "'false::false'"},
            {"Cinnamon other monitors", "X-Cinnamon", QStringLiteral("'false::true'"), "'false::false'",
             "'false::false'"},
            {"Cinnamon unset", "X-Cinnamon", unset, "'false::false'", "'false::false'"},
            {"XFCE minimized windows", "XFCE", QStringLiteral("int 1"), "int 0", "0"},
            {"XFCE files", "XFCE", QStringLiteral("int 2"), "int 0", "0"},
            {"XFCE unsigned", "XFCE", QStringLiteral("uint 1"), "uint 0", "0"},
            {"XFCE absent", "XFCE", absent, "int 0", "0"},
            {"GNOME enabled", "GNOME", QStringLiteral("1"), "2", "2"},
        };
        for (const Row& row : rows) {
            // Each row is added twice, once with two hide requests, to check that a second hide
            // does not overwrite the remembered value, so the show still restores before.
            for (int requests : {1, 2}) {
                const QByteArray name =
                    requests == 1 ? QByteArray(row.name) : QByteArray(row.name) + ", hidden twice";
                QTest::newRow(name.constData())
                    << QString::fromLatin1(row.desktop) << row.before << QString::fromLatin1(row.hidden)
                    << QString::fromLatin1(row.hiddenElsewhere) << requests;
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(root_.isValid(), qPrintable(root_.errorString()));
        const QString sources = QStringLiteral(ZORVIK_TEST_SCHEMAS);
        QString error;
        // "installed" holds both schemas and is what GSettings uses here; the single-schema
        // directories exist only so missingSchemaIsAFailure can point a backend at a tree lacking
        // one desktop's schema.
        QVERIFY2(compileSchemas({sources + QStringLiteral("/cinnamon"), sources + QStringLiteral("/mate")},
                                root_.filePath(QStringLiteral("installed")), &error),
                 qPrintable(error));
        QVERIFY2(compileSchemas({sources + QStringLiteral("/mate")},
                                root_.filePath(QStringLiteral("mate-only")), &error),
                 qPrintable(error));
        QVERIFY2(compileSchemas({sources + QStringLiteral("/cinnamon")},
                                root_.filePath(QStringLiteral("cinnamon-only")), &error),
                 qPrintable(error));
        // Before GIO's first use of GSettings in this process.
        useKeyfileGSettings(root_.path(), root_.filePath(QStringLiteral("installed")));
        // Constructed only now, after useKeyfileGSettings; isValid then confirms both schemas are
        // reachable in the compiled tree.
        mate_ = std::make_unique<GSettingsStore>("org.mate.background", "show-desktop-icons");
        nemo_ = std::make_unique<GSettingsStore>("org.nemo.desktop", "desktop-layout");
        QVERIFY2(mate_->isValid() && nemo_->isValid(), "the test schemas are not in GSETTINGS_SCHEMA_DIR");

        QVERIFY2(bus_.start(&error), qPrintable(error));
        QVERIFY2(bareBus_.start(&error), qPrintable(error));
        // xfconfd keeps its data under the temporary root, so nothing touches the user's real
        // configuration.
        QVERIFY2(bus_.startXfconfd(root_.filePath(QStringLiteral("xfconf")), &error), qPrintable(error));
        // The mock starts with the extension at state 2, the same state initialValues_ restores
        // before every test.
        QVERIFY2(bus_.startMock(QStringLiteral(ZORVIK_TEST_MOCKS_DIR "/gnome_shell_extensions.py"),
                                QStringLiteral("org.gnome.Shell"), &error,
                                QJsonObject{{QStringLiteral("extensions"), QJsonObject{{ding, 2}}}}),
                 qPrintable(error));
        // Waits until the mock answers, so the first init's puts and clearCalls do not race its
        // start.
        QVERIFY2(bus_.waitForMocks(&error), qPrintable(error));
        xfconf_ = std::make_unique<XfconfStore>(bus_);
        shell_ = std::make_unique<GnomeShellStore>(bus_);
    }

    // Runs before every test function and every data row; a failing put stops init through
    // QVERIFY2 and names the desktop whose store could not be reset.
    void init() {
        for (const auto& [desktop, value] : initialValues_)
            QVERIFY2(store(desktop).put(value), qPrintable(desktop));
        QVERIFY(shell_->clearCalls());
    }

    void cleanupTestCase() {
        // Both buses are stopped here, which ends xfconfd and the mock started on bus_.
        bus_.stop();
        bareBus_.stop();
    }

    void readsVisibility_data() {
        // Per these rows, Cinnamon counts as visible when either half of the layout is true, XFCE
        // when the style is nonzero, GNOME only at state 1; unset or absent counts as visible
        // everywhere except GNOME.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("MATE true") << "MATE"
                                   << "true" << true;
        QTest::newRow("MATE false") << "MATE"
                                    << "false" << false;
        QTest::newRow("MATE unset") << "MATE" << unset << true;
        QTest::newRow("Cinnamon primary") << "X-Cinnamon"
                                          << "'true::false'" << true;
        QTest::newRow("Cinnamon all") << "X-Cinnamon"
                                      << "'true::true'" << true;
        QTest::newRow("Cinnamon others") << "X-Cinnamon"
                                         << "'false::true'" << true;
        QTest::newRow("Cinnamon none") << "X-Cinnamon"
                                       << "'false::false'" << false;
        QTest::newRow("Cinnamon unset") << "X-Cinnamon" << unset << true;
        QTest::newRow("XFCE absent") << "XFCE" << absent << true;
        QTest::newRow("XFCE none") << "XFCE"
                                   << "int 0" << false;
        QTest::newRow("XFCE minimized windows") << "XFCE"
                                                << "int 1" << true;
        QTest::newRow("XFCE files") << "XFCE"
                                    << "int 2" << true;
        QTest::newRow("XFCE unsigned none") << "XFCE"
                                            << "uint 0" << false;
        QTest::newRow("GNOME enabled") << "GNOME"
                                       << "1" << true;
        QTest::newRow("GNOME disabled") << "GNOME"
                                        << "2" << false;
        QTest::newRow("GNOME failed") << "GNOME"
                                      << "3" << false;
        QTest::newRow("GNOME initialized") << "GNOME"
                                           << "6" << false;
        QTest::newRow("GNOME not installed") << "GNOME" << absent << false;
    }

    void readsVisibility() {
        QFETCH(QString, desktop);
        QFETCH(QString, stored);
        QFETCH(bool, visible);
        QVERIFY(store(desktop).put(stored));

        // A backend built after the put, so the answer comes from the store and not from anything
        // remembered.
        QCOMPARE(backendFor(desktop)->desktopIconsAreVisible(), visible);
    }

    void hideThenShowPutsBackTheSetting_data() { addHidingRows(); }

    void hideThenShowPutsBackTheSetting() {
        QFETCH(QString, desktop);
        QFETCH(QString, before);
        QFETCH(QString, hidden);
        QFETCH(QString, hiddenElsewhere);
        QFETCH(int, hideRequests);
        DesktopStore& setting = store(desktop);
        QVERIFY(setting.put(before));
        // One backend for both hide and show, so the value it found before hiding is what showing
        // writes back.
        const auto backend = backendFor(desktop);

        for (int i = 0; i < hideRequests; ++i)
            backend->setDesktopIconsVisible(false);
        QCOMPARE(setting.get(), hidden);
        QCOMPARE(setting.seenElsewhere(), hiddenElsewhere);
        // Hidden must read as not visible through the same backend, checking its reading and its
        // writing agree.
        QCOMPARE(backend->desktopIconsAreVisible(), false);

        backend->setDesktopIconsVisible(true);
        // Showing must restore exactly before, including "unset" and "absent", not merely some
        // visible value.
        QCOMPARE(setting.get(), before);
        QCOMPARE(backend->desktopIconsAreVisible(), true);
    }

    // Without a snapshot (a journal written before they were kept) a new backend shows the desktop's
    // default.
    void newBackendShowsTheDefault_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("shown");
        QTest::newRow("MATE") << "MATE"
                              << "false"
                              << "true";
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "'false::false'"
                                  << "'true::false'";
        QTest::newRow("XFCE") << "XFCE"
                              << "int 0"
                              << "int 2";
        QTest::newRow("XFCE unsigned") << "XFCE"
                                       << "uint 0"
                                       << "int 2";
        QTest::newRow("GNOME") << "GNOME"
                               << "2"
                               << "1";
    }

    void newBackendShowsTheDefault() {
        QFETCH(QString, desktop);
        QFETCH(QString, hidden);
        QFETCH(QString, shown);
        DesktopStore& setting = store(desktop);
        QVERIFY(setting.put(hidden));

        // This backend never hid the icons, so it has nothing remembered; showing writes the
        // desktop's default, and the unsigned row shows XFCE's default is written as int 2
        // whatever type the hidden value had.
        backendFor(desktop)->setDesktopIconsVisible(true);

        QCOMPARE(setting.get(), shown);
    }

    // With the snapshot the crashed run took (the recovery journal keeps it), a new backend puts back
    // exactly the style found, an absent property included.
    void newBackendPutsBackTheSnapshot_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("absent") << absent;
        QTest::newRow("minimized windows, unsigned") << "uint 1";
        QTest::newRow("files") << "int 2";
    }

    void newBackendPutsBackTheSnapshot() {
        QFETCH(QString, before);
        DesktopStore& setting = store(QStringLiteral("XFCE"));
        QVERIFY(setting.put(before));
        // The snapshot is taken before hiding, and the crashed backend is destroyed at the closing
        // brace without showing, leaving the store hidden as a crash would.
        DesktopIconsSnapshot snapshot;
        {
            const auto crashed = backendFor(QStringLiteral("XFCE"));
            snapshot = crashed->captureDesktopIcons();
            crashed->setDesktopIconsVisible(false);
        }
        // Through JSON, as the journal stores it.
        snapshot = QJsonDocument::fromJson(QJsonDocument(snapshot).toJson()).object();

        // A second backend restores from the round-tripped snapshot; the expected result is
        // before's exact text, type and absence included.
        backendFor(QStringLiteral("XFCE"))->restoreDesktopIcons(snapshot, true);

        QCOMPARE(setting.get(), before);
    }

    void requestForTheCurrentStateChangesNothing_data() {
        // Each row asks for the state already in force, e.g. hiding a GNOME extension that has
        // failed or is not installed.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("visible");
        QTest::newRow("MATE shown, unset") << "MATE" << unset << true;
        QTest::newRow("Cinnamon shown on others") << "X-Cinnamon"
                                                  << "'false::true'" << true;
        QTest::newRow("Cinnamon hidden") << "X-Cinnamon"
                                         << "'false::false'" << false;
        QTest::newRow("XFCE minimized windows") << "XFCE"
                                                << "int 1" << true;
        QTest::newRow("XFCE absent") << "XFCE" << absent << true;
        QTest::newRow("XFCE hidden") << "XFCE"
                                     << "int 0" << false;
        QTest::newRow("GNOME enabled") << "GNOME"
                                       << "1" << true;
        QTest::newRow("GNOME disabled") << "GNOME"
                                        << "2" << false;
        QTest::newRow("GNOME failed, hide") << "GNOME"
                                            << "3" << false;
        QTest::newRow("GNOME not installed, hide") << "GNOME" << absent << false;
    }

    void requestForTheCurrentStateChangesNothing() {
        QFETCH(QString, desktop);
        QFETCH(QString, stored);
        QFETCH(bool, visible);
        DesktopStore& setting = store(desktop);
        QVERIFY(setting.put(stored));

        // The request must leave the stored text unchanged, e.g. showing with Cinnamon at
        // 'false::true' must not rewrite it to a default.
        backendFor(desktop)->setDesktopIconsVisible(visible);

        QCOMPARE(setting.get(), stored);
        // Disabling an extension that does not run would still add it to the user's disabled list.
        QCOMPARE(shell_->calls(QStringLiteral("EnableExtension")), 0);
        QCOMPARE(shell_->calls(QStringLiteral("DisableExtension")), 0);
    }

    // The user changed the setting while the icons were hidden: showing keeps the user's choice.
    void usersChangeWhileHiddenStands_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("users");
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "'true::true'"
                                  << "'false::true'";
        QTest::newRow("XFCE") << "XFCE"
                              << "int 1"
                              << "int 2";
    }

    void usersChangeWhileHiddenStands() {
        QFETCH(QString, desktop);
        QFETCH(QString, before);
        QFETCH(QString, users);
        DesktopStore& setting = store(desktop);
        QVERIFY(setting.put(before));
        // The backend is kept across hide and show so showing can compare the store with what
        // hiding wrote.
        const auto backend = backendFor(desktop);
        backend->setDesktopIconsVisible(false);
        // The user's edit lands between hide and show; showing must see that the store no longer
        // holds what hiding wrote and leave it.
        QVERIFY(setting.put(users));

        backend->setDesktopIconsVisible(true);

        QCOMPARE(setting.get(), users);
    }

    void gnomeShowingFailures_data() {
        // Expected texts quote the extension id and, for state 3, the error text put attached to
        // it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not installed")
            << absent
            << "Set desktop icon visibility through GNOME Shell failed: the desktop icons "
               "extension ding@rastersoft.com is not installed";
        QTest::newRow("failed")
            << "3"
            << "Set desktop icon visibility through GNOME Shell failed: the desktop icons "
               "extension ding@rastersoft.com failed: TypeError: this._desktops is undefined";
        QTest::newRow("out of date")
            << "4"
            << "Set desktop icon visibility through GNOME Shell failed: the desktop icons "
               "extension ding@rastersoft.com does not support this GNOME Shell version";
    }

    void gnomeShowingFailures() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The store is set before the backend exists, so the backend learns the extension's state
        // from the shell itself.
        QVERIFY(shell_->put(stored));
        const auto backend = backendFor(QStringLiteral("GNOME"));

        // Showing is what must fail here: with the extension missing or broken, no call can make
        // the icons appear.
        QCOMPARE(describe([&] { backend->setDesktopIconsVisible(true); }), expected);
    }

    // GNOME without a running desktop icons extension shows no icons. Reading says so, hiding them
    // is done already, showing them fails and says why; a journal entry of icons Zorvik hid is
    // restored by showing them, so recovery after a crash fails with that same text and keeps the
    // entry, instead of claiming the icons are back.
    void gnomeWithoutTheExtensionAgrees_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("showingFailure");
        QTest::newRow("not installed")
            << absent
            << "Set desktop icon visibility through GNOME Shell failed: the desktop "
               "icons extension ding@rastersoft.com is not installed";
        QTest::newRow("out of date")
            << "4"
            << "Set desktop icon visibility through GNOME Shell failed: the desktop "
               "icons extension ding@rastersoft.com does not support this GNOME Shell "
               "version";
    }

    void gnomeWithoutTheExtensionAgrees() {
        QFETCH(QString, stored);
        QFETCH(QString, showingFailure);
        QVERIFY(shell_->put(stored));
        // The journal file is removed first so the first block can prove that hiding wrote none.
        const QString journalPath = root_.filePath(QStringLiteral("journal/setting-recovery-v1.json"));
        QFile::remove(journalPath);
        FakeSystem system;

        QCOMPARE(backendFor(QStringLiteral("GNOME"))->desktopIconsAreVisible(), false);

        // Hiding by hand and putting back: nothing to change, nothing journaled, nothing failed.
        {
            auto journal = std::make_shared<PersistentSettingRecovery>(journalPath);
            // The manager owns a real GNOME backend and a fake appearance backend; only the
            // desktop part matters here.
            ReversibleSystemStateManager manager(backendFor(QStringLiteral("GNOME")),
                                                 std::make_unique<FakeAppearanceBackend>(system), journal);
            // The icons already count as hidden, so hiding changes nothing and must not journal
            // anything.
            manager.setHideDesktop(true);
            QVERIFY(!QFile::exists(journalPath));
            // An empty list means restoring ran without any failure.
            QCOMPARE(manager.restoreAll(), QStringList{});
        }
        QCOMPARE(shell_->calls(QStringLiteral("EnableExtension")), 0);
        QCOMPARE(shell_->calls(QStringLiteral("DisableExtension")), 0);

        // An earlier run hid the icons while the extension ran, then died.
        PersistentSettingRecovery(journalPath).recordDesktop(true, false);
        PersistentSettingRecovery journal(journalPath);
        const auto desktop = backendFor(QStringLiteral("GNOME"));
        FakeAppearanceBackend appearance(system);
        FakeOutputMuteBackend mute(system);
        // The returned failure is the showing failure behind a fixed prefix string.
        QCOMPARE(awaited(journal.recover(*desktop, appearance, mute)),
                 QStringList{QStringLiteral("桌面圖示：") + showingFailure});
        // The entry survives the failed recovery, so a later recovery can try again.
        QVERIFY(PersistentSettingRecovery(journalPath).record().desktop.has_value());
        QCOMPARE(describe([&] { desktop->setDesktopIconsVisible(true); }), showingFailure);
        // Neither recovery nor the direct show changed the extension's state in the mock.
        QCOMPARE(shell_->get(), stored);
        // The fake system recorded no writes, so the fake appearance and mute backends changed
        // nothing during recovery.
        QVERIFY(system.writes.isEmpty());
    }

    void missingServiceIsAFailure_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GNOME read") << "GNOME" << false
                                    << "Read desktop icon visibility through GNOME Shell failed: The name "
                                       "org.gnome.Shell was not provided by any .service files";
        QTest::newRow("GNOME write") << "GNOME" << true
                                     << "Set desktop icon visibility through GNOME Shell failed: The name "
                                        "org.gnome.Shell was not provided by any .service files";
        QTest::newRow("XFCE read")
            << "XFCE" << false
            << "Read desktop icon visibility through xfconf failed: The name org.xfce.Xfconf "
               "was not provided by any .service files";
        QTest::newRow("XFCE write")
            << "XFCE" << true
            << "Set desktop icon visibility through xfconf failed: The name org.xfce.Xfconf "
               "was not provided by any .service files";
    }

    void missingServiceIsAFailure() {
        QFETCH(QString, desktop);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        // Built on bareBus_, where no service runs, so every call fails with D-Bus's own "not
        // provided by any .service files" text behind the backend's prefix.
        LinuxDesktopIconsBackend backend(named(desktop), bareBus_.connection());

        QCOMPARE(describe([&] {
                     if (write)
                         backend.setDesktopIconsVisible(false);
                     else
                         backend.desktopIconsAreVisible();
                 }),
                 expected);
    }

    void missingSchemaIsAFailure_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("schemas");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Cinnamon read")
            << "X-Cinnamon"
            << "mate-only" << false
            << "Read desktop icon visibility through GSettings failed: GSettings schema "
               "org.nemo.desktop is not installed";
        QTest::newRow("Cinnamon write")
            << "X-Cinnamon"
            << "mate-only" << true
            << "Set desktop icon visibility through GSettings failed: GSettings schema "
               "org.nemo.desktop is not installed";
        QTest::newRow("MATE read")
            << "MATE"
            << "cinnamon-only" << false
            << "Read desktop icon visibility through GSettings failed: GSettings schema "
               "org.mate.background is not installed";
        QTest::newRow("MATE write")
            << "MATE"
            << "cinnamon-only" << true
            << "Set desktop icon visibility through GSettings failed: GSettings schema "
               "org.mate.background is not installed";
    }

    void missingSchemaIsAFailure() {
        QFETCH(QString, desktop);
        QFETCH(QString, schemas);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        // Points this backend at a schema tree lacking its desktop's schema, so both reading and
        // writing report that schema as not installed.
        LinuxDesktopIconsBackend backend(named(desktop), bus_.connection(),
                                         GSettingsSource{root_.filePath(schemas), nullptr});

        QCOMPARE(describe([&] {
                     if (write)
                         backend.setDesktopIconsVisible(false);
                     else
                         backend.desktopIconsAreVisible();
                 }),
                 expected);
    }

    void xfconfStyleThatIsNoNumberIsAFailure() {
        // A string is no valid style; the backend must refuse it for reading and for writing.
        QVERIFY(xfconf_->put(QStringLiteral("string none")));
        const auto backend = backendFor(QStringLiteral("XFCE"));

        QCOMPARE(describe([&] { backend->desktopIconsAreVisible(); }),
                 QStringLiteral(
                     "Read desktop icon visibility through xfconf failed: xfconf property "
                     "/desktop-icons/style of channel xfce4-desktop holds \"none\" (QString), not a number"));
        QCOMPARE(describe([&] { backend->setDesktopIconsVisible(false); }),
                 QStringLiteral(
                     "Set desktop icon visibility through xfconf failed: xfconf property "
                     "/desktop-icons/style of channel xfce4-desktop holds \"none\" (QString), not a number"));
        // Neither failed call changed the stored string.
        QCOMPARE(xfconf_->get(), QStringLiteral("QString none"));
    }

    void noSupportedDesktopIsAFailure_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown, read")
            << "Unity" << false
            << "Read desktop icon visibility failed: no supported desktop found (XDG_CURRENT_DESKTOP=Unity)";
        QTest::newRow("unknown, write")
            << "Unity" << true
            << "Set desktop icon visibility failed: no supported desktop found (XDG_CURRENT_DESKTOP=Unity)";
        // An empty name gives the "is not set" wording instead of quoting an empty
        // XDG_CURRENT_DESKTOP.
        QTest::newRow("unset, read") << "" << false
                                     << "Read desktop icon visibility failed: no supported desktop found "
                                        "(XDG_CURRENT_DESKTOP is not set)";
        // Plasma's desktop is reached through plasmashell, which is not running here.
        QTest::newRow("KDE Plasma without plasmashell")
            << "KDE" << true
            << "Set desktop icon visibility through Plasma failed: The name org.kde.plasmashell was not "
               "provided by any .service files";
    }

    void noSupportedDesktopIsAFailure() {
        QFETCH(QString, currentDesktop);
        QFETCH(bool, write);
        QFETCH(QString, expected);
        // probeDesktop runs on bareBus_, so for KDE it selects Plasma but the later call finds no
        // plasmashell.
        LinuxDesktopIconsBackend backend(probeDesktop(currentDesktop, bareBus_.connection()),
                                         bareBus_.connection());

        QCOMPARE(describe([&] {
                     if (write)
                         backend.setDesktopIconsVisible(true);
                     else
                         backend.desktopIconsAreVisible();
                 }),
                 expected);
    }
};

// Runs the tests without a GUI application object, since only D-Bus and GSettings are exercised.
QTEST_GUILESS_MAIN(TestLinuxDesktopIconsBackend)
#include "tst_LinuxDesktopIconsBackend.moc"
