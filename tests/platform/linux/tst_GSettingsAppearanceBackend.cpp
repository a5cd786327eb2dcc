// SPDX-License-Identifier: GPL-3.0-or-later
// GSettingsAppearanceBackend against GSettings' keyfile store, with org.gnome.desktop.interface
// compiled from tests/platform/linux/schemas into a temporary directory; `gsettings` in another
// process checks what reached the store. Yaru themes for Ubuntu's theme switching are folders in a
// temporary theme directory.

#include "AwaitTask.h"
#include "GSettingsTestStore.h"
#include "ThemeFolders.h"

#include "FakeSystemStateBackends.h"
#include "platform/linux/GSettingsAppearanceBackend.h"

#include "core/PersistentSettingRecovery.h"
#include "core/ReversibleSystemStateManager.h"

#include "core/SystemStateFailure.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const char* const schemaId = "org.gnome.desktop.interface";
const char* const key = "color-scheme";

} // namespace

// Each case talks to the keyfile store set up once in initTestCase, and init puts both keys back
// to unset before every case, so no row sees what an earlier row wrote.
class TestGSettingsAppearanceBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    // Held in an optional so that it is built only in initTestCase, after useKeyfileGSettings has
    // pointed GIO at the keyfile store and the compiled schemas.
    std::optional<GSettingsTestStore> store_;
    // A second handle on the same schema, for the gtk-theme key that the backend changes together
    // with the color scheme.
    std::optional<GSettingsTestStore> theme_;

    // The theme search path is the folder where initTestCase installs the theme folders, so only
    // those themes count as installed.
    GtkThemes themes() const { return GtkThemes({root_.filePath(QStringLiteral("themes"))}); }

    // Three compiled schema sets sit side by side under root_: "installed" is the one GIO uses,
    // and "gnome-41" and "no-interface" are only used by unusableSchemaIsAFailure.
    QString schemaDirectory(const QString& name) const { return root_.filePath(name); }

    // What another process reads from the store.
    QString seenByGSettingsTool() const {
        const ToolRun run =
            runTool(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QString::fromLatin1(schemaId), QString::fromLatin1(key)});
        // On failure it returns the tool's error text instead of failing at once, so the QCOMPARE
        // that follows shows what gsettings printed.
        return run.ran && run.exitCode == 0 ? run.output : QStringLiteral("gsettings failed: ") + run.errors;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(root_.isValid(), qPrintable(root_.errorString()));
        // ZORVIK_TEST_SCHEMAS is the source folder of the test schemas, given by the build.
        const QString sources = QStringLiteral(ZORVIK_TEST_SCHEMAS);
        QString error;
        QVERIFY2(compileSchemas({sources + QStringLiteral("/gnome")},
                                schemaDirectory(QStringLiteral("installed")), &error),
                 qPrintable(error));
        // From the expected messages below, this set has org.gnome.desktop.interface but without
        // the color-scheme key.
        QVERIFY2(compileSchemas({sources + QStringLiteral("/gnome-41")},
                                schemaDirectory(QStringLiteral("gnome-41")), &error),
                 qPrintable(error));
        // From the expected messages below, this set has no org.gnome.desktop.interface schema at
        // all.
        QVERIFY2(compileSchemas({sources + QStringLiteral("/mate")},
                                schemaDirectory(QStringLiteral("no-interface")), &error),
                 qPrintable(error));
        // Before GIO's first use of GSettings in this process.
        useKeyfileGSettings(root_.path(), schemaDirectory(QStringLiteral("installed")));
        store_.emplace(schemaId, key);
        theme_.emplace(schemaId, "gtk-theme");
        QVERIFY2(store_->isValid() && theme_->isValid(), "the test schema is not in GSETTINGS_SCHEMA_DIR");
        // Yaru-purple has no dark folder and only Adwaita-dark is installed for Adwaita;
        // gtkThemeFollowsTheColorScheme relies on exactly this set.
        for (const char* theme :
             {"Yaru", "Yaru-dark", "Yaru-blue", "Yaru-blue-dark", "Yaru-purple", "Adwaita-dark"})
            QVERIFY(installTheme(root_.filePath(QStringLiteral("themes")), QString::fromLatin1(theme)));
        // Checking the tool once here means a later mismatch in seenByGSettingsTool points at the
        // store, not at a missing tool.
        const ToolRun version = runTool(QStringLiteral("gsettings"), {QStringLiteral("--version")});
        QVERIFY2(version.ran && version.exitCode == 0, qPrintable(version.errors));
    }

    void init() {
        // Resetting both keys clears the color scheme and the GTK theme that the previous case
        // left behind.
        QVERIFY(store_->put(unset));
        QVERIFY(theme_->put(unset));
    }

    void readsTheColorScheme_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<AppearanceChoice>("expected");
        // Only 'prefer-dark' reads as dark; 'default', 'prefer-light' and an unset key all read as
        // light.
        QTest::newRow("prefer-dark") << "'prefer-dark'" << AppearanceChoice::dark;
        QTest::newRow("default") << "'default'" << AppearanceChoice::light;
        QTest::newRow("prefer-light") << "'prefer-light'" << AppearanceChoice::light;
        QTest::newRow("unset") << unset << AppearanceChoice::light;
    }

    void readsTheColorScheme() {
        QFETCH(QString, stored);
        QFETCH(AppearanceChoice, expected);
        QVERIFY(store_->put(stored));

        // A fresh backend per row, so nothing it wrote or remembered earlier can affect the read.
        GSettingsAppearanceBackend backend;
        QCOMPARE(awaited(backend.currentAppearance()), expected);
    }

    // A backend with nothing remembered, as after a restart.
    void writesTheChoice_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<AppearanceChoice>("choice");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("seenElsewhere");
        QTest::newRow("dark over default") << "'default'" << AppearanceChoice::dark << "'prefer-dark'"
                                           << "'prefer-dark'";
        QTest::newRow("dark over prefer-light")
            << "'prefer-light'" << AppearanceChoice::dark << "'prefer-dark'"
            << "'prefer-dark'";
        QTest::newRow("dark over unset") << unset << AppearanceChoice::dark << "'prefer-dark'"
                                         << "'prefer-dark'";
        QTest::newRow("dark over dark") << "'prefer-dark'" << AppearanceChoice::dark << "'prefer-dark'"
                                        << "'prefer-dark'";
        // With nothing remembered, light over dark falls back to 'default' rather than guessing
        // which light value was there.
        QTest::newRow("light over dark is default")
            << "'prefer-dark'" << AppearanceChoice::light << "'default'"
            << "'default'";
        QTest::newRow("light keeps prefer-light")
            << "'prefer-light'" << AppearanceChoice::light << "'prefer-light'"
            << "'prefer-light'";
        // The key stays unset in the store, while the gsettings tool shows the schema's default,
        // 'default', for an unset key.
        QTest::newRow("light keeps unset") << unset << AppearanceChoice::light << unset << "'default'";
    }

    void writesTheChoice() {
        QFETCH(QString, before);
        QFETCH(AppearanceChoice, choice);
        QFETCH(QString, after);
        QFETCH(QString, seenElsewhere);
        QVERIFY(store_->put(before));

        GSettingsAppearanceBackend backend;
        awaited(backend.setAppearance(choice));

        QCOMPARE(store_->get(), after);
        QCOMPARE(seenByGSettingsTool(), seenElsewhere);
        // Reading back through the same backend checks that what it wrote parses as the choice it
        // was asked for.
        QCOMPARE(awaited(backend.currentAppearance()), choice);
    }

    void darkThenLightPutsBackTheLightValue_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("darkRequests");
        QTest::newRow("prefer-light") << "'prefer-light'" << 1;
        QTest::newRow("default") << "'default'" << 1;
        QTest::newRow("unset") << unset << 1;
        // The second request finds dark already and must not take it for the light value.
        QTest::newRow("prefer-light, dark twice") << "'prefer-light'" << 2;
        QTest::newRow("unset, dark twice") << unset << 2;
    }

    void darkThenLightPutsBackTheLightValue() {
        QFETCH(QString, before);
        QFETCH(int, darkRequests);
        QVERIFY(store_->put(before));

        GSettingsAppearanceBackend backend;
        for (int i = 0; i < darkRequests; ++i)
            awaited(backend.setAppearance(AppearanceChoice::dark));
        // Confirms the dark value reached another process before asking for light again.
        QCOMPARE(seenByGSettingsTool(), QStringLiteral("'prefer-dark'"));
        awaited(backend.setAppearance(AppearanceChoice::light));

        // The exact earlier value comes back, unset included, because the backend remembered it
        // from its first dark request.
        QCOMPARE(store_->get(), before);
        QCOMPARE(awaited(backend.currentAppearance()), AppearanceChoice::light);
    }

    // The user chose another light value while dark was on: that choice stands.
    void lightAfterTheUsersOwnChangeKeepsIt() {
        QVERIFY(store_->put(QStringLiteral("'default'")));
        GSettingsAppearanceBackend backend;
        awaited(backend.setAppearance(AppearanceChoice::dark));
        // The user's own edit while dark is on, written straight to the store behind the backend's
        // back.
        QVERIFY(store_->put(QStringLiteral("'prefer-light'")));

        awaited(backend.setAppearance(AppearanceChoice::light));

        // Light finds a light value already in place and leaves it, instead of putting back the
        // remembered 'default'.
        QCOMPARE(store_->get(), QStringLiteral("'prefer-light'"));
    }

    // GTK 3 programs follow the GTK theme: it goes to its installed other variant with the color
    // scheme (as Ubuntu's appearance panel does for Yaru), and one without a variant stays.
    void gtkThemeFollowsTheColorScheme_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("light");
        QTest::newRow("Yaru") << "'Yaru'"
                              << "'Yaru-dark'"
                              << "'Yaru'";
        QTest::newRow("Yaru with an accent") << "'Yaru-blue'"
                                             << "'Yaru-blue-dark'"
                                             << "'Yaru-blue'";
        QTest::newRow("Yaru accent without a dark one") << "'Yaru-purple'"
                                                        << "'Yaru-purple'"
                                                        << "'Yaru-purple'";
        QTest::newRow("Adwaita") << "'Adwaita'"
                                 << "'Adwaita-dark'"
                                 << "'Adwaita'";
        // An unset gtk-theme is treated as Adwaita for dark, and light puts the key back to unset
        // instead of writing 'Adwaita'.
        QTest::newRow("GNOME's default, Adwaita") << unset << "'Adwaita-dark'" << unset;
    }

    void gtkThemeFollowsTheColorScheme() {
        QFETCH(QString, before);
        QFETCH(QString, dark);
        QFETCH(QString, light);
        QVERIFY(theme_->put(before));
        GSettingsAppearanceBackend backend({}, themes());

        awaited(backend.setAppearance(AppearanceChoice::dark));
        QCOMPARE(store_->get(), QStringLiteral("'prefer-dark'"));
        // With Yaru-purple the theme stays unchanged, because no Yaru-purple-dark folder is
        // installed.
        QCOMPARE(theme_->get(), dark);
        awaited(backend.setAppearance(AppearanceChoice::light));

        // The color scheme was unset before the dark request (init cleared it), so light restores
        // it to unset.
        QCOMPARE(store_->get(), unset);
        QCOMPARE(theme_->get(), light);
    }

    // A crash in between: a new backend puts back what was there, to the unset key, unless the user
    // chose a theme of another family meanwhile.
    void snapshotPutsBackTheThemeExactly_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("after");
        // An empty meanwhile means no change by the user happens between the crash and the
        // restore.
        QTest::newRow("left as Zorvik set it") << QString() << unset;
        QTest::newRow("the user's own theme stays") << "'HighContrast'"
                                                    << "'HighContrast'";
    }

    void snapshotPutsBackTheThemeExactly() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, after);
        // The snapshot is taken before dark is applied; the inner scope ends the first backend,
        // standing in for the crash.
        AppearanceSnapshot snapshot;
        {
            GSettingsAppearanceBackend crashed({}, themes());
            snapshot = awaited(crashed.captureAppearance());
            awaited(crashed.setAppearance(AppearanceChoice::dark));
            QCOMPARE(theme_->get(), QStringLiteral("'Adwaita-dark'"));
        }
        if (!meanwhile.isEmpty())
            QVERIFY(theme_->put(meanwhile));
        GSettingsAppearanceBackend backend({}, themes());
        // A second backend that never wrote anything itself restores from the snapshot alone.
        awaited(backend.restoreAppearance(snapshot, AppearanceChoice::light));
        QCOMPARE(store_->get(), unset);
        QCOMPARE(theme_->get(), after);
    }

    // After a crash: a new backend finds dark Yaru with the dark color scheme, and light brings both back.
    void yaruAfterACrash() {
        QVERIFY(store_->put(QStringLiteral("'prefer-dark'")));
        QVERIFY(theme_->put(QStringLiteral("'Yaru-blue-dark'")));
        // Nothing is remembered and there is no snapshot; the backend must work out the light
        // values from what it finds.
        GSettingsAppearanceBackend backend({}, themes());
        QCOMPARE(awaited(backend.currentAppearance()), AppearanceChoice::dark);

        awaited(backend.setAppearance(AppearanceChoice::light));

        // The light value is 'default' because nothing says which light value came before; the
        // theme becomes the light sibling of Yaru-blue-dark.
        QCOMPARE(store_->get(), QStringLiteral("'default'"));
        QCOMPARE(theme_->get(), QStringLiteral("'Yaru-blue'"));
    }

    void unusableSchemaIsAFailure_data() {
        QTest::addColumn<QString>("schemas");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no schema, read") << "no-interface" << false
                                         << "Read appearance through GSettings failed: GSettings schema "
                                            "org.gnome.desktop.interface is not installed";
        QTest::newRow("no schema, write") << "no-interface" << true
                                          << "Change appearance through GSettings failed: GSettings schema "
                                             "org.gnome.desktop.interface is not "
                                             "installed";
        QTest::newRow("GNOME 41 schema, read") << "gnome-41" << false
                                               << "Read appearance through GSettings failed: GSettings "
                                                  "schema org.gnome.desktop.interface has no key "
                                                  "color-scheme";
        QTest::newRow("GNOME 41 schema, write") << "gnome-41" << true
                                                << "Change appearance through GSettings failed: GSettings "
                                                   "schema org.gnome.desktop.interface has no key "
                                                   "color-scheme";
    }

    // g_settings_new would abort the process here; the backend must report it instead.
    void unusableSchemaIsAFailure() {
        QFETCH(QString, schemas);
        QFETCH(bool, write);
        QFETCH(QString, expected);

        // The backend gets its own schema directory and no GSettingsBackend, so the chosen set
        // decides which schema or key is missing.
        GSettingsAppearanceBackend backend(GSettingsSource{schemaDirectory(schemas), nullptr});
        try {
            if (write)
                awaited(backend.setAppearance(AppearanceChoice::dark));
            else
                awaited(backend.currentAppearance());
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.description(), expected);
            // A failed write must leave the color-scheme key in the real test store untouched.
            QCOMPARE(store_->get(), unset);
            return;
        }
        // Reached only if neither call threw.
        QFAIL("no failure");
    }

    // Without dconf GIO keeps values in memory only: nothing would reach the desktop.
    void memoryStoreIsAFailure() {
        // The test owns this reference and drops it once the call is done.
        GSettingsBackend* memory = g_memory_settings_backend_new();
        GSettingsAppearanceBackend backend(GSettingsSource{{}, memory});
        QString description;
        try {
            awaited(backend.setAppearance(AppearanceChoice::dark));
        } catch (const SystemStateFailure& failure) {
            description = failure.description();
        }
        g_object_unref(memory);
        QCOMPARE(description,
                 QStringLiteral("Change appearance through GSettings failed: GSettings has no lasting "
                                "store in this session (only its in-memory backend; is dconf installed?)"));
    }

    // A key outside the store's writable tree stands for a key locked down by the administrator.
    void lockedKeyIsAFailure() {
        const QString file = root_.filePath(QStringLiteral("locked.keyfile"));
        // The keyfile store's root lies under /org/example/elsewhere/, so the interface schema's
        // keys fall outside its writable tree.
        GSettingsBackend* locked = g_keyfile_settings_backend_new(file.toLocal8Bit().constData(),
                                                                  "/org/example/elsewhere/", nullptr);
        GSettingsAppearanceBackend backend(GSettingsSource{{}, locked});
        QString description;
        try {
            awaited(backend.setAppearance(AppearanceChoice::dark));
        } catch (const SystemStateFailure& failure) {
            description = failure.description();
        }
        g_object_unref(locked);
        QCOMPARE(description,
                 QStringLiteral("Change appearance through GSettings failed: key color-scheme of "
                                "org.gnome.desktop.interface is locked"));
    }

    // The user sets the scheme by hand while Zorvik forces dark, from another process (the
    // gsettings tool) or from this one: GSettings' change notice reaches the watcher through Qt's
    // event loop, and the manager lets go of the override and its journal entry, writing nothing.
    void aChangeByTheUserIsFollowed_data() {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("gsettings in another process") << true;
        QTest::newRow("this process") << false;
    }

    void aChangeByTheUserIsFollowed() {
        QFETCH(bool, otherProcess);
        QVERIFY(store_->put(QStringLiteral("'default'")));
        // The journal lives in its own temporary folder, so each row starts with an empty record.
        QTemporaryDir journalFolder;
        auto journal = std::make_shared<PersistentSettingRecovery>(
            journalFolder.filePath(QStringLiteral("setting-recovery-v1.json")));
        FakeSystem icons;
        // A fake desktop backend for icons next to the real GSettings backend, so only the
        // appearance path uses GSettings.
        ReversibleSystemStateManager manager(
            std::make_unique<FakeDesktopBackend>(icons),
            std::make_unique<GSettingsAppearanceBackend>(GSettingsSource{}, themes()), journal);
        int notices = 0;
        // The watcher only counts notices; the manager works out what changed when
        // followExternalChanges runs.
        manager.watchExternalChanges([&notices] { ++notices; });
        awaited(manager.setAppearanceOverride(AppearanceChoice::dark));
        QCOMPARE(store_->get(), QStringLiteral("'prefer-dark'"));
        // Applying the override also records it in the journal, which is later dropped once the
        // user takes over.
        QVERIFY(journal->record().appearance);
        // Delivers the change notice from the manager's own write before checking that it is
        // ignored.
        QCoreApplication::processEvents();
        // Zorvik's own write is noticed too, but holds what was applied: nothing to let go.
        QCOMPARE(awaited(manager.followExternalChanges()), QStringList{});
        QCOMPARE(manager.activeAppearanceOverride(), std::optional(AppearanceChoice::dark));
        // Reset so that the wait below counts only the notice caused by the user's change.
        notices = 0;

        if (otherProcess) {
            const ToolRun run = runTool(QStringLiteral("gsettings"),
                                        {QStringLiteral("set"), QString::fromLatin1(schemaId),
                                         QString::fromLatin1(key), QStringLiteral("prefer-light")});
            QVERIFY2(run.ran && run.exitCode == 0, qPrintable(run.errors));
        } else {
            QVERIFY(store_->put(QStringLiteral("'prefer-light'")));
        }
        // QTRY_VERIFY keeps the event loop running until the notice arrives or the default timeout
        // runs out.
        QTRY_VERIFY(notices > 0);
        // The single message tells that the override was given up; the text is the manager's own.
        QCOMPARE(awaited(manager.followExternalChanges()),
                 QStringList{QStringLiteral("深色／淺色模式已由使用者變更，Zorvik 不再指定")});
        QVERIFY(!manager.activeAppearanceOverride());
        QVERIFY(!journal->record().appearance);
        // With the override dropped, restoreAll has nothing to put back and leaves the user's
        // 'prefer-light' in place.
        QCOMPARE(awaited(manager.restoreAll()), QStringList{});
        QCOMPARE(store_->get(), QStringLiteral("'prefer-light'"));
        // Removes the watcher before the notices variable it captures by reference goes out of
        // scope.
        manager.watchExternalChanges({});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestGSettingsAppearanceBackend)
#include "tst_GSettingsAppearanceBackend.moc"
