#include "core/FileUserDefaults.h"
#include "core/WorkModesPreferenceMigration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;

namespace {
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

class TestFileUserDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTypeSurvivesTheFile_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("data") << QVariant(QByteArray("\x00\x01{\"json\":true}\xff", 17));
        QTest::newRow("empty data") << QVariant(QByteArray(""));
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("integer beyond 2^53") << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("negative integer") << QVariant(qlonglong(-42));
        QTest::newRow("double") << QVariant(0.1 + 0.2);
        QTest::newRow("string") << QVariant(QStringLiteral("咖啡廳 \"quoted\"\n"));
        QTest::newRow("string that looks like data") << QVariant(QStringLiteral("AAEC"));
    }

    void everyTypeSurvivesTheFile() {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        {
            FileUserDefaults defaults(dir.path(), QStringLiteral("com.zorvik.workmodes"));
            defaults.setObject(QStringLiteral("k"), value);
            QVERIFY(!defaults.writeError());
        }
        FileUserDefaults reread(dir.path(), QStringLiteral("com.zorvik.workmodes"));
        QVERIFY(!reread.loadError());
        QCOMPARE(reread.object(QStringLiteral("k")).metaType(), value.metaType());
        QCOMPARE(reread.object(QStringLiteral("k")), value);
    }

    void typedReadersTellDataFromString() {
        QTemporaryDir dir;
        FileUserDefaults defaults(dir.path(), QStringLiteral("d"));
        defaults.setString(QStringLiteral("preset"), QStringLiteral("{}"));
        QVERIFY(!defaults.data(QStringLiteral("preset")));
        QCOMPARE(defaults.string(QStringLiteral("preset")), std::optional<QString>(QStringLiteral("{}")));
        defaults.setInteger(QStringLiteral("n"), 3);
        QVERIFY(!defaults.boolValue(QStringLiteral("n")));
        QCOMPARE(defaults.integer(QStringLiteral("n")), std::optional<qint64>(3));
        defaults.removeObject(QStringLiteral("n"));
        QVERIFY(!defaults.contains(QStringLiteral("n")));
        FileUserDefaults reread(dir.path(), QStringLiteral("d"));
        QVERIFY(!reread.contains(QStringLiteral("n")));
        QVERIFY(reread.contains(QStringLiteral("preset")));
    }

    void corruptFileIsReportedAndKeptAside_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("{\"format\": ");
        QTest::newRow("other format") << QByteArray("{\"format\":\"x\",\"values\":{}}");
        QTest::newRow("value of unknown type") << QByteArray(
            "{\"format\":\"zorvik-defaults-1\",\"values\":{\"k\":{\"type\":\"date\",\"value\":1}}}");
        QTest::newRow("data that is not base64") << QByteArray(
            "{\"format\":\"zorvik-defaults-1\",\"values\":{\"k\":{\"type\":\"data\",\"value\":\"*\"}}}");
    }

    void corruptFileIsReportedAndKeptAside() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.json"));
        writeFile(path, contents);
        FileUserDefaults defaults(dir.path(), QStringLiteral("d"));
        QVERIFY(defaults.loadError());
        QVERIFY(defaults.loadError()->contains(path));
        QVERIFY(!defaults.contains(QStringLiteral("k")));
        defaults.setBool(QStringLiteral("fresh"), true);
        QVERIFY(!defaults.writeError());
        QFile aside(path + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), contents);
        FileUserDefaults reread(dir.path(), QStringLiteral("d"));
        QVERIFY(!reread.loadError());
        QCOMPARE(reread.boolValue(QStringLiteral("fresh")), std::optional<bool>(true));
    }

    void unwritableFolderIsReported() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("blocker")), "a file where the folder should be");
        FileUserDefaults defaults(dir.filePath(QStringLiteral("blocker")), QStringLiteral("d"));
        defaults.setBool(QStringLiteral("k"), true);
        QVERIFY(defaults.writeError());
        // The value is still served for this run.
        QCOMPARE(defaults.boolValue(QStringLiteral("k")), std::optional<bool>(true));
    }

    void suitesAreFilesBesideTheDomain() {
        QTemporaryDir dir;
        FileUserDefaults standard(dir.path(), QStringLiteral("com.zorvik.workmodes"));
        {
            FileUserDefaults legacy(dir.path(), QStringLiteral("com.zorvik.macutility.spike01"));
            legacy.setData(WorkModesPreferenceMigration::cafePresetKey, QByteArray("{\"minutes\":30}"));
        }
        QVERIFY(WorkModesPreferenceMigration::migrateLegacyCafePreset(standard));
        FileUserDefaults reread(dir.path(), QStringLiteral("com.zorvik.workmodes"));
        QCOMPARE(reread.data(WorkModesPreferenceMigration::cafePresetKey),
                 std::optional<QByteArray>(QByteArray("{\"minutes\":30}")));
        QVERIFY(!standard.suite(QStringLiteral("../escape")));
        QVERIFY(!standard.suite(QString()));
    }
};

QTEST_GUILESS_MAIN(TestFileUserDefaults)
#include "tst_FileUserDefaults.moc"
