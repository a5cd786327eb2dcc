// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CafePresetStore.h"
#include "core/FileFailure.h"
#include "core/InMemoryUserDefaults.h"
#include "core/PrivacyBreakFailure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zorvik;
using Pref = PresentationAppearancePreference;

namespace zorvik {
// Readable comparisons of presets.
char* toString(const CafePreset& preset) {
    // QTest finds this overload through the preset's namespace and uses it to print a preset as
    // compact JSON when a QCOMPARE fails.
    return QTest::toString(QJsonDocument(preset.toJson()).toJson(QJsonDocument::Compact));
}
} // namespace zorvik

namespace {

// A preset with no field at its default, so a field that falls back to the default shows.
const CafePreset custom{false, true, false, Pref::dark, 240, false};

// Writes each preset field under its stored key. Appearance is written in its raw text form and
// minutes as an integer.
QJsonObject presetObject(const CafePreset& preset = custom) {
    return QJsonObject{{QStringLiteral("keepScreenOn"), preset.keepScreenOn},
                       {QStringLiteral("keepWorking"), preset.keepWorking},
                       {QStringLiteral("hideDesktop"), preset.hideDesktop},
                       {QStringLiteral("appearance"), rawValue(preset.appearance)},
                       {QStringLiteral("minutes"), qint64(preset.minutes)},
                       {QStringLiteral("automaticMute"), preset.automaticMute}};
}

// The stored form: compact JSON bytes wrapping the preset with a version, which is 1 unless a row
// passes another value.
QByteArray envelope(const QJsonValue& preset, const QJsonValue& version = 1) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("preset"), preset}})
        .toJson(QJsonDocument::Compact);
}

// Returns a copy with one key set, or removed when the value is undefined, so each row breaks
// exactly one field.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Defaults holding the given value under the store's key. An invalid QVariant leaves the key
// absent.
std::shared_ptr<InMemoryUserDefaults> defaultsHolding(const QVariant& stored) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    if (stored.isValid())
        defaults->setObject(CafePresetStore::key, stored);
    return defaults;
}

} // namespace

class TestCafePresetStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The default preset has every switch on, keepCurrent appearance and 60 minutes. Only 30, 60,
    // 120 and 240 are valid durations; 0, negatives, 45, 90, 241 and 3600 all fail isValid.
    void defaultPresetAndDurations() {
        const CafePreset preset;
        QCOMPARE(preset, (CafePreset{true, true, true, Pref::keepCurrent, 60, true}));
        QCOMPARE((std::vector<std::int64_t>(CafePreset::durations.begin(), CafePreset::durations.end())),
                 (std::vector<std::int64_t>{30, 60, 120, 240}));
        for (std::int64_t minutes : {0, 1, 45, 90, -60, 241, 60 * 60})
            QVERIFY2(!(CafePreset{true, true, true, Pref::keepCurrent, minutes, true}).isValid(),
                     QByteArray::number(qint64(minutes)));
    }

    // Each row gives the stored value, the preset it loads as, and whether the unreadable warning
    // appears. Any fault makes the whole preset fall back to the default, not a partial merge. The
    // only gap tolerated is a missing automaticMute, which reads as off.
    void loading_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<CafePreset>("expected");
        QTest::addColumn<bool>("warns");

        const QJsonObject good = presetObject();
        QTest::newRow("nothing stored") << QVariant() << CafePreset() << false;
        QTest::newRow("saved envelope") << QVariant(envelope(good)) << custom << false;
        QTest::newRow("keys in another order")
            << QVariant(QByteArray(
                   R"({"preset":{"minutes":240,"automaticMute":false,"appearance":"dark","hideDesktop":false,)"
                   R"("keepWorking":true,"keepScreenOn":false},"version":1})"))
            << custom << false;
        // oldMuting has automaticMute on, but that key is removed before storing, so the loaded
        // preset has it off.
        const CafePreset oldMuting{true, true, true, Pref::light, 30, true};
        CafePreset oldLoaded = oldMuting;
        oldLoaded.automaticMute = false;
        QTest::newRow("automaticMute missing means off")
            << QVariant(envelope(
                   with(presetObject(oldMuting), QStringLiteral("automaticMute"), QJsonValue::Undefined)))
            << oldLoaded << false;

        const CafePreset fallback;
        // The version must be the number 1. A 2, the text "1", or a missing version all fall back.
        QTest::newRow("version 2") << QVariant(envelope(good, 2)) << fallback << true;
        QTest::newRow("version as text") << QVariant(envelope(good, QStringLiteral("1"))) << fallback << true;
        QTest::newRow("version missing")
            << QVariant(QJsonDocument(QJsonObject{{QStringLiteral("preset"), good}}).toJson()) << fallback
            << true;
        QTest::newRow("minutes 45") << QVariant(envelope(with(good, QStringLiteral("minutes"), 45)))
                                    << fallback << true;
        QTest::newRow("minutes fractional")
            << QVariant(envelope(with(good, QStringLiteral("minutes"), 60.5))) << fallback << true;
        QTest::newRow("minutes as text")
            << QVariant(envelope(with(good, QStringLiteral("minutes"), QStringLiteral("60")))) << fallback
            << true;
        QTest::newRow("unknown appearance")
            << QVariant(envelope(with(good, QStringLiteral("appearance"), QStringLiteral("sepia"))))
            << fallback << true;
        // Appearance must match a raw value exactly, including its case.
        QTest::newRow("appearance title instead of raw value")
            << QVariant(envelope(with(good, QStringLiteral("appearance"), QStringLiteral("Dark"))))
            << fallback << true;
        QTest::newRow("hideDesktop missing")
            << QVariant(envelope(with(good, QStringLiteral("hideDesktop"), QJsonValue::Undefined)))
            << fallback << true;
        QTest::newRow("keepWorking not a boolean")
            << QVariant(envelope(with(good, QStringLiteral("keepWorking"), 1))) << fallback << true;
        QTest::newRow("automaticMute not a boolean")
            << QVariant(envelope(with(good, QStringLiteral("automaticMute"), QStringLiteral("yes"))))
            << fallback << true;
        QTest::newRow("preset not an object") << QVariant(envelope(QJsonArray{true})) << fallback << true;
        // A preset that is not wrapped in the envelope is not accepted.
        QTest::newRow("bare preset without envelope")
            << QVariant(QJsonDocument(good).toJson()) << fallback << true;
        QTest::newRow("not JSON") << QVariant(QByteArray("{\"version\":1,")) << fallback << true;
        QTest::newRow("empty data") << QVariant(QByteArray()) << fallback << true;
        // A string holding a perfectly good envelope is still not data.
        QTest::newRow("string instead of data")
            << QVariant(QString::fromUtf8(envelope(good))) << fallback << true;
        // The stored value must be byte data. A string or a number is rejected even when its text
        // would parse.
        QTest::newRow("integer instead of data") << QVariant(qlonglong(1)) << fallback << true;
    }

    // The store loads when it is constructed. The warning is exactly unreadableWarning, or absent.
    void loading() {
        QFETCH(QVariant, stored);
        QFETCH(CafePreset, expected);
        QFETCH(bool, warns);
        auto defaults = defaultsHolding(stored);
        const CafePresetStore store(defaults);
        QCOMPARE(store.preset(), expected);
        QCOMPARE(store.warning(), warns ? std::optional(CafePresetStore::unreadableWarning) : std::nullopt);
        // Loading never rewrites what is stored; only a save replaces it.
        QCOMPARE(defaults->object(CafePresetStore::key), stored);
    }

    // Saving over an unreadable value replaces it with a version 1 envelope, updates preset() and
    // clears the warning. A fresh store then reads the same preset back.
    void savingStoresTheEnvelopeAndClearsTheWarning() {
        auto defaults = defaultsHolding(QVariant(QStringLiteral("garbage")));
        CafePresetStore store(defaults);
        QVERIFY(store.warning());
        store.save(custom);
        QCOMPARE(store.preset(), custom);
        QVERIFY(!store.warning());

        const auto bytes = defaults->data(CafePresetStore::key);
        QVERIFY(bytes);
        const QJsonObject stored = QJsonDocument::fromJson(*bytes).object();
        QCOMPARE(stored,
                 (QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("preset"), presetObject()}}));

        // Read back by a new store, field for field.
        const CafePresetStore reread(defaults);
        QCOMPARE(reread.preset(), custom);
        QVERIFY(!reread.warning());
    }

    // Every appearance is saved with every duration, and each save is read back by a new store.
    void everyAppearanceAndDurationRoundTrips() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        CafePresetStore store(defaults);
        for (Pref appearance : allPresentationAppearancePreferences) {
            for (std::int64_t minutes : CafePreset::durations) {
                const CafePreset preset{true, false, true, appearance, minutes, true};
                store.save(preset);
                QCOMPARE(CafePresetStore(defaults).preset(), preset);
            }
        }
    }

    void rejectedSavesChangeNothing_data() {
        QTest::addColumn<std::int64_t>("minutes");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("failure");
        QTest::newRow("90 minutes") << std::int64_t(90) << false << CafePresetStore::unsupportedDuration;
        QTest::newRow("0 minutes") << std::int64_t(0) << false << CafePresetStore::unsupportedDuration;
        QTest::newRow("store cannot be written")
            << std::int64_t(240) << true << QStringLiteral("standard: disk full");
    }

    // A rejected save keeps the loaded default preset, the warning and the stored bytes. A bad
    // duration throws PrivacyBreakFailure with unsupportedDuration, and a write failure throws
    // FileFailure with the message the defaults gave.
    void rejectedSavesChangeNothing() {
        QFETCH(std::int64_t, minutes);
        QFETCH(bool, writeFails);
        QFETCH(QString, failure);
        // An unreadable stored value with its warning, so both are seen to survive.
        const QVariant stored(envelope(presetObject(), 2));
        // A version 2 envelope cannot be read, so the store starts with its warning and the
        // default preset.
        auto defaults = defaultsHolding(stored);
        CafePresetStore store(defaults);
        if (writeFails)
            defaults->setWriteFailure(QStringLiteral("disk full"));
        CafePreset preset = custom;
        preset.minutes = minutes;
        try {
            store.save(preset);
            QFAIL("the save should fail");
        } catch (const Failure& rejected) {
            QCOMPARE(rejected.description(), failure);
            QCOMPARE(dynamic_cast<const FileFailure*>(&rejected) != nullptr, writeFails);
            QCOMPARE(dynamic_cast<const PrivacyBreakFailure*>(&rejected) != nullptr, !writeFails);
        }
        QCOMPARE(store.preset(), CafePreset());
        QCOMPARE(store.warning(), std::optional(CafePresetStore::unreadableWarning));
        QCOMPARE(defaults->object(CafePresetStore::key), stored);
    }
};

QTEST_GUILESS_MAIN(TestCafePresetStore)
#include "tst_CafePresetStore.moc"
