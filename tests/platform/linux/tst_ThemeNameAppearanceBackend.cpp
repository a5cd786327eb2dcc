// SPDX-License-Identifier: GPL-3.0-or-later
// Light and dark on the desktops that switch by GTK theme name, against their real stores on a
// private session bus: MATE's and Cinnamon's keys in GSettings' keyfile store (schemas from
// tests/platform/linux/schemas, Cinnamon with and without the portal preference of Cinnamon 5.8),
// XFCE's xsettings channel in a real xfconfd. The installed themes are folders in two temporary
// theme directories. Another process (gsettings, xfconf-query) checks what reached the store.

#include "AwaitTask.h"
#include "DBusTestBus.h"
#include "GSettingsTestStore.h"
#include "ThemeFolders.h"

#include "platform/linux/ThemeNameAppearanceBackend.h"

#include "core/SystemStateFailure.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// The XFCE property's state when the user has none.
const QString absent = QStringLiteral("absent");

// A theme setting as the test sees it, in text: GVariant text or "unset" for GSettings, the theme
// name or "absent" for xfconf.
class ThemeStore {
public:
    virtual ~ThemeStore() = default;
    // Takes text in the store's own form (see text() and unchosen()). Returns false when the write
    // did not succeed.
    virtual bool put(const QString& value) = 0;
    // Reads the setting back in the same text form that put() accepts, so the two compare
    // directly.
    virtual QString get() = 0;
    // The effective theme as a separate process reads it.
    virtual QString seenElsewhere() = 0;
    // `theme` as put() and get() write it.
    virtual QString text(const QString& theme) const = 0;
    // The store's state when the user never chose a theme.
    virtual QString unchosen() const = 0;
};

// Wraps the gtk-theme key of one GSettings schema in the keyfile store. Values are GVariant text,
// so the theme Mint-Y is written as 'Mint-Y', and the unchosen state resets the key.
class GSettingsThemeStore final : public ThemeStore {
public:
    // Only string literals are passed as schemaId, so keeping the pointer in schemaId_ does not
    // dangle.
    explicit GSettingsThemeStore(const char* schemaId) : schemaId_(schemaId), store_(schemaId, "gtk-theme") {}
    bool isValid() const { return store_.isValid(); }
    bool put(const QString& value) override { return store_.put(value); }
    QString get() override { return store_.get(); }
    // Reads the key through the gsettings tool, a separate process. On failure it returns a
    // message that can never equal a quoted theme, so the comparison fails with the error visible.
    QString seenElsewhere() override {
        const ToolRun run =
            runTool(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QString::fromLatin1(schemaId_), QStringLiteral("gtk-theme")});
        return run.ran && run.exitCode == 0 ? run.output : QStringLiteral("gsettings failed: ") + run.errors;
    }
    QString text(const QString& theme) const override {
        return QLatin1Char('\'') + theme + QLatin1Char('\'');
    }
    QString unchosen() const override { return unset; }

private:
    const char* schemaId_;
    GSettingsTestStore store_;
};

// Works on /Net/ThemeName of the xsettings channel in the test's own xfconfd. Writes go through
// xfconf-query and reads go over D-Bus. The bus is held by reference, so it must outlive this
// store; the test class declares bus_ before xfce_.
class XfconfThemeStore final : public ThemeStore {
public:
    explicit XfconfThemeStore(const DBusTestBus& bus) : bus_(bus) {}

    // Always resets the property first. "absent" then leaves it removed, and any other value is
    // created fresh (-n) with an explicit type (-t). If the reset fails, the write stops with
    // false.
    bool put(const QString& value) override {
        if (!query({QStringLiteral("-r")}))
            return false;
        if (value == absent)
            return true;
        // "int 3" stores a number, which is no theme name.
        if (value.startsWith(QLatin1String("int ")))
            return query({QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"),
                          QStringLiteral("-s"), value.mid(4)});
        return query({QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                      QStringLiteral("-s"), value});
    }

    // Calls xfconfd's GetProperty on the private bus. PropertyNotFound maps to "absent", and any
    // other D-Bus error returns its message, which then shows in a failed comparison.
    QString get() override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
        call << QStringLiteral("xsettings") << QStringLiteral("/Net/ThemeName");
        const QDBusMessage reply = bus_.connection().call(call);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound")
                       ? absent
                       : reply.errorMessage();
        // The value arrives wrapped in a D-Bus variant. An int property comes back as its digits
        // through toString.
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    // With no -s, xfconf-query prints the value. A nonzero exit, as for a missing property, reads
    // as "absent". A tool that could not run returns its errors instead.
    QString seenElsewhere() override {
        const ToolRun run = runXfconfQuery({});
        if (!run.ran)
            return run.errors;
        return run.exitCode == 0 ? run.output : absent;
    }

    QString text(const QString& theme) const override { return theme; }
    QString unchosen() const override { return absent; }

private:
    // Runs with bus_.environment() so that xfconf-query reaches the private bus's xfconfd instead
    // of a real session's.
    ToolRun runXfconfQuery(const QStringList& arguments) const {
        return runTool(QStringLiteral("xfconf-query"),
                       QStringList{QStringLiteral("-c"), QStringLiteral("xsettings"), QStringLiteral("-p"),
                                   QStringLiteral("/Net/ThemeName")} +
                           arguments,
                       bus_.environment());
    }

    // Failing runs are logged with their arguments, so a false from put() can be traced to the
    // exact xfconf-query call.
    bool query(const QStringList& arguments) const {
        const ToolRun run = runXfconfQuery(arguments);
        if (!run.ran || run.exitCode != 0)
            qWarning("xfconf-query %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                     qPrintable(run.errors));
        return run.ran && run.exitCode == 0;
    }

    const DBusTestBus& bus_;
};

// Returns the description of the SystemStateFailure the operation throws, or "(no failure)" if it
// returns normally. Exceptions of other types propagate.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const SystemStateFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class TestThemeNameAppearanceBackend : public QObject {
    Q_OBJECT

private:
    // Root for the compiled schemas, the keyfile store, xfconfd's data and both theme directories.
    // All of it is removed at the end.
    QTemporaryDir root_;
    DBusTestBus bus_;
    std::unique_ptr<GSettingsThemeStore> mate_;
    std::unique_ptr<GSettingsThemeStore> cinnamon_;
    std::unique_ptr<XfconfThemeStore> xfce_;
    // Cinnamon 5.8's color-scheme key in org.x.apps.portal. Only the plain "Cinnamon" desktop
    // should ever change it.
    std::unique_ptr<GSettingsTestStore> portal_;

    // /usr/share/themes and ~/.themes of the test.
    QString systemThemes() const { return root_.filePath(QStringLiteral("share/themes")); }
    QString userThemes() const { return root_.filePath(QStringLiteral("home/.themes")); }
    // Lists the user directory before the system one, the same order searched() puts into the
    // expected failure messages.
    GtkThemes themes() const { return GtkThemes({userThemes(), systemThemes()}); }
    // The directory list exactly as missingVariantIsAFailure expects the backend to quote it in
    // place of "%1".
    QString searched() const { return userThemes() + QStringLiteral(", ") + systemThemes(); }

    // Every desktop name other than MATE and XFCE, including "Cinnamon 5.6", maps to Cinnamon's
    // store, because both Cinnamon variants share one key.
    ThemeStore& store(const QString& desktop) {
        if (desktop == QLatin1String("MATE"))
            return *mate_;
        if (desktop == QLatin1String("XFCE"))
            return *xfce_;
        return *cinnamon_;
    }

    std::unique_ptr<AppearanceStateBackend> backendFor(const QString& desktop) {
        return backendFor(desktop, themes());
    }
    // "Cinnamon 5.6" is given the cinnamon-5.6 schema directory, compiled from the Cinnamon
    // schemas alone, so it has no portal schema. Plain Cinnamon uses the default installed
    // schemas, which include xapp's.
    std::unique_ptr<AppearanceStateBackend> backendFor(const QString& desktop, GtkThemes installed) {
        if (desktop == QLatin1String("MATE"))
            return ThemeNameAppearanceBackend::mate({}, std::move(installed));
        if (desktop == QLatin1String("XFCE"))
            return ThemeNameAppearanceBackend::xfce(bus_.connection(), std::move(installed));
        if (desktop == QLatin1String("Cinnamon 5.6"))
            return ThemeNameAppearanceBackend::cinnamon(
                {root_.filePath(QStringLiteral("cinnamon-5.6")), nullptr}, std::move(installed));
        return ThemeNameAppearanceBackend::cinnamon({}, std::move(installed));
    }

    static void addDesktopColumn() { QTest::addColumn<QString>("desktop"); }
    // Every data-driven test builds one set of rows per desktop in this list, so each case runs
    // four times.
    static const QStringList& desktops() {
        static const QStringList all{QStringLiteral("MATE"), QStringLiteral("Cinnamon"),
                                     QStringLiteral("Cinnamon 5.6"), QStringLiteral("XFCE")};
        return all;
    }

private Q_SLOTS:
    // Compiles two schema sets, points GSettings at the keyfile store under root_, starts the
    // private bus and xfconfd, and installs the theme folders. Each step needs the one before it.
    void initTestCase() {
        QVERIFY2(root_.isValid(), qPrintable(root_.errorString()));
        const QString sources = QStringLiteral(ZORVIK_TEST_SCHEMAS);
        QString error;
        QVERIFY2(compileSchemas({sources + QStringLiteral("/mate"), sources + QStringLiteral("/cinnamon"),
                                 sources + QStringLiteral("/xapp")},
                                root_.filePath(QStringLiteral("installed")), &error),
                 qPrintable(error));
        // This set leaves out xapp, so the Cinnamon 5.6 backend finds no org.x.apps.portal schema.
        QVERIFY2(compileSchemas({sources + QStringLiteral("/cinnamon")},
                                root_.filePath(QStringLiteral("cinnamon-5.6")), &error),
                 qPrintable(error));
        // Before GIO's first use of GSettings in this process.
        useKeyfileGSettings(root_.path(), root_.filePath(QStringLiteral("installed")));
        // Created after useKeyfileGSettings, so these stores and the backends read and write the
        // same keyfile store.
        mate_ = std::make_unique<GSettingsThemeStore>("org.mate.interface");
        cinnamon_ = std::make_unique<GSettingsThemeStore>("org.cinnamon.desktop.interface");
        portal_ = std::make_unique<GSettingsTestStore>("org.x.apps.portal", "color-scheme");
        QVERIFY2(mate_->isValid() && cinnamon_->isValid() && portal_->isValid(),
                 "the test schemas are not in GSETTINGS_SCHEMA_DIR");

        QVERIFY2(bus_.start(&error), qPrintable(error));
        // xfconfd keeps its data under root_, so nothing reaches a real XFCE configuration.
        QVERIFY2(bus_.startXfconfd(root_.filePath(QStringLiteral("xfconf")), &error), qPrintable(error));
        xfce_ = std::make_unique<XfconfThemeStore>(bus_);

        for (const char* theme :
             {"Menta", "Mint-Y", "Mint-Y-Dark", "Mint-Y-Darker", "Mint-Y-Aqua", "Mint-Y-Dark-Aqua",
              "Adwaita-dark", "Ambiant-MATE", "Ambiant-MATE-Dark", "BlackMATE", "Arc", "Arc-Dark",
              "Arc-Darker", "Numix", "Greybird", "Greybird-dark"})
            QVERIFY(installTheme(systemThemes(), QString::fromLatin1(theme)));
        // Only a window manager theme: no dark GTK theme.
        QVERIFY(installTheme(systemThemes(), QStringLiteral("Numix-dark"), {QStringLiteral("xfwm4")}));
        // The user's own: a theme in ~/.themes whose dark variant comes with the system.
        QVERIFY(installTheme(userThemes(), QStringLiteral("Qogir"), {QStringLiteral("gtk-3.0")}));
        // Qogir lives in the user directory with gtk-3.0 only, and Qogir-dark in the system
        // directory with gtk-4.0 only. Finding the pair needs both directories and accepts either
        // GTK version.
        QVERIFY(installTheme(systemThemes(), QStringLiteral("Qogir-dark"), {QStringLiteral("gtk-4.0")}));
    }

    // Every store, the portal preference included, goes back to its unchosen state before each
    // row, so no row depends on the one before.
    void init() {
        QVERIFY(mate_->put(unset));
        QVERIFY(cinnamon_->put(unset));
        QVERIFY(portal_->put(unset));
        QVERIFY(xfce_->put(absent));
    }

    void cleanupTestCase() { bus_.stop(); }

    // "Adwaita:dark" is GTK's theme:variant form. Arc-Darker is expected to read as light although
    // "Dark" is in its name, while BlackMATE reads as dark without it.
    void readsTheTheme_data() {
        addDesktopColumn();
        QTest::addColumn<QString>("theme"); // "" for the user's choice at its default
        QTest::addColumn<AppearanceChoice>("expected");
        for (const QString& desktop : desktops()) {
            const auto row = [&](const char* name, const char* theme, AppearanceChoice expected) {
                QTest::addRow("%s, %s", qPrintable(desktop), name)
                    << desktop << QString::fromLatin1(theme) << expected;
            };
            row("default", "", AppearanceChoice::light);
            row("Mint-Y-Dark-Aqua", "Mint-Y-Dark-Aqua", AppearanceChoice::dark);
            row("Adwaita-dark", "Adwaita-dark", AppearanceChoice::dark);
            row("GTK dark variant", "Adwaita:dark", AppearanceChoice::dark);
            row("BlackMATE", "BlackMATE", AppearanceChoice::dark);
            row("Arc-Darker", "Arc-Darker", AppearanceChoice::light);
            row("Menta", "Menta", AppearanceChoice::light);
        }
    }

    void readsTheTheme() {
        QFETCH(QString, desktop);
        QFETCH(QString, theme);
        QFETCH(AppearanceChoice, expected);
        ThemeStore& setting = store(desktop);
        // An empty theme column writes the store's unchosen state rather than a name.
        QVERIFY(setting.put(theme.isEmpty() ? setting.unchosen() : setting.text(theme)));

        QCOMPARE(awaited(backendFor(desktop)->currentAppearance()), expected);
    }

    // Each row runs with one dark request and with two. Light must still put back the theme from
    // before the first dark, so a second dark cannot overwrite the remembered light theme.
    void darkThenLightPutsBackTheTheme_data() {
        addDesktopColumn();
        QTest::addColumn<QString>("before"); // "" for the user's choice at its default
        QTest::addColumn<QString>("dark");
        QTest::addColumn<int>("darkRequests");
        for (const QString& desktop : desktops()) {
            const auto row = [&](const char* name, const char* before, const char* dark) {
                for (int requests : {1, 2})
                    QTest::addRow("%s, %s%s", qPrintable(desktop), name, requests == 2 ? ", dark twice" : "")
                        << desktop << QString::fromLatin1(before) << QString::fromLatin1(dark) << requests;
            };
            row("Mint-Y-Aqua", "Mint-Y-Aqua", "Mint-Y-Dark-Aqua");
            // Both Mint-Y-Dark and Mint-Y-Darker are installed; dark must pick Mint-Y-Dark.
            row("Mint-Y, not Darker", "Mint-Y", "Mint-Y-Dark");
            row("Ambiant-MATE", "Ambiant-MATE", "Ambiant-MATE-Dark");
            row("dark variant in another directory", "Qogir", "Qogir-dark");
        }
        // At the default, light resets the key rather than writing the default's name.
        QTest::addRow("Cinnamon, default") << "Cinnamon"
                                           << ""
                                           << "Adwaita-dark" << 1;
        // XFCE with no property at all: light removes it again rather than writing a theme name.
        QTest::addRow("XFCE, absent") << "XFCE"
                                      << ""
                                      << "Adwaita-dark" << 1;
    }

    void darkThenLightPutsBackTheTheme() {
        QFETCH(QString, desktop);
        QFETCH(QString, before);
        QFETCH(QString, dark);
        QFETCH(int, darkRequests);
        ThemeStore& setting = store(desktop);
        const QString beforeText = before.isEmpty() ? setting.unchosen() : setting.text(before);
        QVERIFY(setting.put(beforeText));
        const auto backend = backendFor(desktop);

        for (int i = 0; i < darkRequests; ++i)
            awaited(backend->setAppearance(AppearanceChoice::dark));
        // The setting is checked twice: by this process's reader and by a separate process, so
        // both see the change.
        QCOMPARE(setting.get(), setting.text(dark));
        QCOMPARE(setting.seenElsewhere(), setting.text(dark));
        QCOMPARE(awaited(backend->currentAppearance()), AppearanceChoice::dark);
        // Cinnamon 5.8's portal preference goes along; Cinnamon 5.6 has none to touch.
        QCOMPARE(portal_->get(),
                 desktop == QLatin1String("Cinnamon") ? QStringLiteral("'prefer-dark'") : unset);

        awaited(backend->setAppearance(AppearanceChoice::light));
        // beforeText includes the unset or absent state, so the default rows check that light
        // resets the key rather than writing a name.
        QCOMPARE(setting.get(), beforeText);
        QCOMPARE(awaited(backend->currentAppearance()), AppearanceChoice::light);
        QCOMPARE(portal_->get(), unset);
    }

    // A portal preference the user already had, 'prefer-light', comes back on light instead of
    // being reset to unset, and the GTK theme returns to Mint-Y as well.
    void cinnamonPutsBackThePortalPreference() {
        QVERIFY(cinnamon_->put(QStringLiteral("'Mint-Y'")));
        QVERIFY(portal_->put(QStringLiteral("'prefer-light'")));
        const auto backend = backendFor(QStringLiteral("Cinnamon"));

        awaited(backend->setAppearance(AppearanceChoice::dark));
        QCOMPARE(portal_->get(), QStringLiteral("'prefer-dark'"));
        awaited(backend->setAppearance(AppearanceChoice::light));

        QCOMPARE(portal_->get(), QStringLiteral("'prefer-light'"));
        QCOMPARE(cinnamon_->get(), QStringLiteral("'Mint-Y'"));
    }

    // After a crash only the dark theme survives: a new backend goes to the light theme it belongs to.
    void newBackendGoesToTheLightTheme_data() {
        addDesktopColumn();
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("light");
        for (const QString& desktop : desktops()) {
            const auto row = [&](const char* dark, const char* light) {
                QTest::addRow("%s, %s", qPrintable(desktop), dark)
                    << desktop << QString::fromLatin1(dark) << QString::fromLatin1(light);
            };
            row("Mint-Y-Dark-Aqua", "Mint-Y-Aqua");
            // GTK carries Adwaita built in: no folder needed.
            row("Adwaita-dark", "Adwaita");
            row("Adwaita:dark", "Adwaita");
            row("Qogir-dark", "Qogir");
        }
    }

    // The store starts with only a dark theme, and a fresh backend that never saw a light one is
    // asked for light.
    void newBackendGoesToTheLightTheme() {
        QFETCH(QString, desktop);
        QFETCH(QString, dark);
        QFETCH(QString, light);
        ThemeStore& setting = store(desktop);
        QVERIFY(setting.put(setting.text(dark)));

        awaited(backendFor(desktop)->setAppearance(AppearanceChoice::light));

        QCOMPARE(setting.get(), setting.text(light));
        QCOMPARE(setting.seenElsewhere(), setting.text(light));
    }

    // The user chose another light theme while dark was on: that choice stands.
    void usersLightThemeStands_data() {
        addDesktopColumn();
        for (const QString& desktop : desktops())
            QTest::addRow("%s", qPrintable(desktop)) << desktop;
    }

    // The user switches to Greybird in the store while dark is on. Light then keeps Greybird
    // instead of restoring Mint-Y.
    void usersLightThemeStands() {
        QFETCH(QString, desktop);
        ThemeStore& setting = store(desktop);
        QVERIFY(setting.put(setting.text(QStringLiteral("Mint-Y"))));
        const auto backend = backendFor(desktop);
        awaited(backend->setAppearance(AppearanceChoice::dark));
        QVERIFY(setting.put(setting.text(QStringLiteral("Greybird"))));

        awaited(backend->setAppearance(AppearanceChoice::light));

        QCOMPARE(setting.get(), setting.text(QStringLiteral("Greybird")));
    }

    // A theme with no dark variant of its own ("Xfce", XFCE's default, has none; nor has a theme
    // that is not installed at all) goes to Adwaita-dark where that is installed, else to GTK 3's
    // built-in HighContrastInverse: dark either way. Light puts back exactly the theme it replaced.
    void darkWithoutAVariantFallsBack_data() {
        addDesktopColumn();
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("adwaitaDarkInstalled");
        QTest::addColumn<QString>("dark");
        for (const QString& desktop : desktops()) {
            const auto row = [&](const char* theme, bool adwaitaDark, const char* dark) {
                QTest::addRow("%s, %s, %s", qPrintable(desktop), theme,
                              adwaitaDark ? "Adwaita-dark installed" : "only GTK's own themes")
                    << desktop << QString::fromLatin1(theme) << adwaitaDark << QString::fromLatin1(dark);
            };
            row("Xfce", true, "Adwaita-dark");
            row("Xfce", false, "HighContrastInverse");
            row("Menta", true, "Adwaita-dark");
            row("Arc-Darker", false, "HighContrastInverse");
            row("Numix", true, "Adwaita-dark"); // its dark folder holds no GTK theme
        }
    }

    // Dark is requested twice: a second request must keep the fallback rather than treat it as a
    // new light theme. Light then puts back exactly the original name.
    void darkWithoutAVariantFallsBack() {
        QFETCH(QString, desktop);
        QFETCH(QString, theme);
        QFETCH(bool, adwaitaDarkInstalled);
        QFETCH(QString, dark);
        ThemeStore& setting = store(desktop);
        QVERIFY(setting.put(setting.text(theme)));
        // ~/.themes alone holds no Adwaita-dark.
        const auto backend = backendFor(desktop, adwaitaDarkInstalled ? themes() : GtkThemes({userThemes()}));

        awaited(backend->setAppearance(AppearanceChoice::dark));
        QCOMPARE(setting.seenElsewhere(), setting.text(dark));
        QCOMPARE(awaited(backend->currentAppearance()), AppearanceChoice::dark);
        // A second dark request on the fallback leaves it in place.
        awaited(backend->setAppearance(AppearanceChoice::dark));
        QCOMPARE(setting.get(), setting.text(dark));

        awaited(backend->setAppearance(AppearanceChoice::light));
        QCOMPARE(setting.seenElsewhere(), setting.text(theme));
        QCOMPARE(awaited(backend->currentAppearance()), AppearanceChoice::light);
    }

    // After a crash the journal's snapshot puts back the theme the fallback replaced.
    void restoreAfterFallbackPutsBackTheTheme_data() {
        addDesktopColumn();
        for (const QString& desktop : desktops())
            QTest::addRow("%s", qPrintable(desktop)) << desktop;
    }

    // The snapshot is captured before dark by a backend that is then destroyed. A new backend,
    // with nothing in memory, restores Xfce from the snapshot alone.
    void restoreAfterFallbackPutsBackTheTheme() {
        QFETCH(QString, desktop);
        ThemeStore& setting = store(desktop);
        QVERIFY(setting.put(setting.text(QStringLiteral("Xfce"))));
        AppearanceSnapshot snapshot;
        {
            const auto crashed = backendFor(desktop);
            snapshot = awaited(crashed->captureAppearance());
            awaited(crashed->setAppearance(AppearanceChoice::dark));
        }
        // Xfce has no dark variant and Adwaita-dark is installed, so dark fell back to
        // Adwaita-dark.
        QCOMPARE(setting.get(), setting.text(QStringLiteral("Adwaita-dark")));

        awaited(backendFor(desktop)->restoreAppearance(snapshot, AppearanceChoice::light));

        QCOMPARE(setting.seenElsewhere(), setting.text(QStringLiteral("Xfce")));
    }

    // Nothing to switch to: a clear failure naming the theme, and the setting as it was.
    void missingVariantIsAFailure_data() {
        addDesktopColumn();
        QTest::addColumn<QString>("theme");
        QTest::addColumn<AppearanceChoice>("choice");
        QTest::addColumn<QString>("detail"); // "%1" stands for the theme directories searched
        for (const QString& desktop : desktops()) {
            const auto row = [&](const char* name, const char* theme, AppearanceChoice choice,
                                 const char* detail) {
                QTest::addRow("%s, %s", qPrintable(desktop), name)
                    << desktop << QString::fromLatin1(theme) << choice << QString::fromLatin1(detail);
            };
            // Orchis-Dark is not installed, and neither is Orchis or Orchis-Light. The message
            // lists both candidates and the directories searched.
            row("light theme not installed", "Orchis-Dark", AppearanceChoice::light,
                "no light variant of the dark GTK theme \"Orchis-Dark\" is installed (looked for \"Orchis\", "
                "\"Orchis-Light\" in %1)");
            row("dark theme without a light one", "BlackMATE", AppearanceChoice::light,
                "the dark GTK theme \"BlackMATE\" names no light theme to go back to");
        }
    }

    // The operation prefix depends on the store: xfconf for XFCE, GSettings for the rest. After
    // the failure, both the setting and the portal preference must be unchanged.
    void missingVariantIsAFailure() {
        QFETCH(QString, desktop);
        QFETCH(QString, theme);
        QFETCH(AppearanceChoice, choice);
        QFETCH(QString, detail);
        ThemeStore& setting = store(desktop);
        QVERIFY(setting.put(setting.text(theme)));
        const QString operation = desktop == QLatin1String("XFCE")
                                      ? QStringLiteral("Change appearance through xfconf")
                                      : QStringLiteral("Change appearance through GSettings");

        QCOMPARE(describe([&] { awaited(backendFor(desktop)->setAppearance(choice)); }),
                 operation + QStringLiteral(" failed: ") +
                     QString(detail).replace(QStringLiteral("%1"), searched()));
        QCOMPARE(setting.get(), setting.text(theme));
        QCOMPARE(portal_->get(), unset);
    }

    // An int in /Net/ThemeName makes reading fail. The message names the property, the channel,
    // the value and its type.
    void xfconfThemeThatIsNoNameIsAFailure() {
        QVERIFY(xfce_->put(QStringLiteral("int 3")));
        QCOMPARE(
            describe([&] { awaited(backendFor(QStringLiteral("XFCE"))->currentAppearance()); }),
            QStringLiteral("Read appearance through xfconf failed: xfconf property /Net/ThemeName of channel "
                           "xsettings holds \"3\" (int), not a theme name"));
    }
};

// Runs the tests under a QCoreApplication, which gives awaited() and the backends' D-Bus calls an
// event loop without a GUI.
QTEST_GUILESS_MAIN(TestThemeNameAppearanceBackend)
#include "tst_ThemeNameAppearanceBackend.moc"
