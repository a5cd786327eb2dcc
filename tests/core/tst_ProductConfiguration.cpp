// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InMemoryUserDefaults.h"
#include "core/ProductCapabilities.h"
#include "core/WorkModesPreferenceMigration.h"
#include "core/WorkModesProductIdentity.h"

#include <QTest>

using namespace zorvik;
namespace Migration = WorkModesPreferenceMigration;

// Covers capability presets, the fixed identity strings, and copying the legacy cafe preset into
// the current defaults domain.
class TestProductConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void capabilityPresets() {
        // ProductCapabilities is built from four booleans. free() is all false and
        // internalResearch() sets the first three. The last check shows the fourth flag also
        // counts in ==.
        QCOMPARE(ProductCapabilities::free(), (ProductCapabilities{false, false, false, false}));
        QVERIFY(!(ProductCapabilities::internalResearch() == ProductCapabilities::free()));
        QCOMPARE(ProductCapabilities::internalResearch(), (ProductCapabilities{true, true, true, false}));
        QVERIFY(!(ProductCapabilities{false, false, false, true} == ProductCapabilities::free()));
    }

    void identity() {
        // These strings are compared exactly, so changing the identifiers or the version means
        // updating these lines.
        QCOMPARE(WorkModesProductIdentity::bundleIdentifier, QStringLiteral("com.zorvik.workmodes"));
        QCOMPARE(WorkModesProductIdentity::legacyBundleIdentifier,
                 QStringLiteral("com.zorvik.macutility.spike01"));
        QCOMPARE(WorkModesProductIdentity::marketingVersion, QStringLiteral("1.0.1"));
        QCOMPARE(WorkModesProductIdentity::buildNumber, QStringLiteral("2"));
    }

    void migration_data() {
        // An invalid QVariant means the entry is absent from that domain.
        QTest::addColumn<QVariant>("legacy");      // invalid: no entry
        QTest::addColumn<QVariant>("destination"); // invalid: no entry
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariant>("after");

        // The explicit length 28 covers the 26 JSON characters, the 0xff byte and the literal's
        // terminating zero byte. The copy therefore has to keep the bytes exactly, including ones
        // that are not valid text.
        const QVariant preset(QByteArray("{\"version\":1,\"minutes\":60}\xff", 28));
        QTest::newRow("copies bytes as stored") << preset << QVariant() << true << preset;
        QTest::newRow("copies a value of another type unchanged")
            << QVariant(QStringLiteral("not data")) << QVariant() << true
            << QVariant(QStringLiteral("not data"));
        QTest::newRow("nothing to copy") << QVariant() << QVariant() << false << QVariant();
        // Any existing destination value blocks the copy and is left as it was, even one that is
        // not preset data.
        QTest::newRow("destination holds a preset")
            << preset << QVariant(QByteArray("mine")) << false << QVariant(QByteArray("mine"));
        QTest::newRow("destination holds undecodable value")
            << preset << QVariant(true) << false << QVariant(true);
    }

    void migration() {
        QFETCH(QVariant, legacy);
        QFETCH(QVariant, destination);
        QFETCH(bool, written);
        QFETCH(QVariant, after);
        InMemoryUserDefaults standard;
        auto legacyDomain = standard.suite(WorkModesProductIdentity::legacyBundleIdentifier);
        if (legacy.isValid())
            legacyDomain->setObject(Migration::cafePresetKey, legacy);
        if (destination.isValid())
            standard.setObject(Migration::cafePresetKey, destination);

        // The return value says whether a value was written.
        QCOMPARE(Migration::migrateLegacyCafePreset(standard), written);
        QCOMPARE(standard.object(Migration::cafePresetKey), after);
        // The meta type is checked too, so a value that still compares equal but changed type is
        // caught.
        QCOMPARE(standard.object(Migration::cafePresetKey).metaType(), after.metaType());
        // The legacy entry stays, and a second run changes nothing.
        QCOMPARE(legacyDomain->object(Migration::cafePresetKey), legacy);
        // A second run returns false whether or not the first one copied, because the destination
        // now holds the value or there is nothing to copy.
        QVERIFY(!Migration::migrateLegacyCafePreset(standard));
        QCOMPARE(standard.object(Migration::cafePresetKey), after);
    }

    void unavailableLegacyDomain() {
        InMemoryUserDefaults standard;
        standard.suite(WorkModesProductIdentity::legacyBundleIdentifier)
            ->setData(Migration::cafePresetKey, QByteArray("x"));
        // With the legacy suite reported as unavailable, the migration returns false and writes
        // nothing, even though the suite holds data.
        standard.setUnavailableSuites({WorkModesProductIdentity::legacyBundleIdentifier});
        QVERIFY(!Migration::migrateLegacyCafePreset(standard));
        QVERIFY(!standard.contains(Migration::cafePresetKey));
    }

    // A destination that cannot be written is one more "false", never a throw out of start-up, and
    // as it still lacks the preset, the next start copies it.
    void unwritableDestination() {
        InMemoryUserDefaults standard;
        standard.suite(WorkModesProductIdentity::legacyBundleIdentifier)
            ->setData(Migration::cafePresetKey, QByteArray("x"));
        // The write failure makes the copy fail, and the destination stays empty.
        standard.setWriteFailure(QStringLiteral("No space left on device"));
        QVERIFY(!Migration::migrateLegacyCafePreset(standard));
        QVERIFY(!standard.contains(Migration::cafePresetKey));

        // nullopt clears the write failure; the retry then copies the same bytes.
        standard.setWriteFailure(std::nullopt);
        QVERIFY(Migration::migrateLegacyCafePreset(standard));
        QCOMPARE(standard.data(Migration::cafePresetKey), std::optional<QByteArray>(QByteArray("x")));
    }
};

QTEST_GUILESS_MAIN(TestProductConfiguration)
#include "tst_ProductConfiguration.moc"
