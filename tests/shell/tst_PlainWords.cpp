// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemWords.h"
#include "shell/PlainWords.h"

#include <QTest>
#include <QTranslator>

using namespace zorvik;

// What the banner and the alerts make of the failures Zorvik really gives on a Linux desktop.
class TestPlainWords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a failure detail as a backend reports it with the text the user should see;
    // rows that drop anything end with the see-log note.
    void failuresInTheUsersWords_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        // Every row whose shown text differs from its detail ends with this note, so the note
        // alone marks that log text was removed.
        const QString seeLog = QStringLiteral("（詳見系統記錄）");
        // Nothing in the sentence looks like a log's, so it must come back unchanged and the row
        // counts as not shortened.
        QTest::newRow("a sentence stays whole")
            << QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認")
            << QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認");
        // Latin words such as App and GNOME inside the sentence are part of it and must not be
        // cut.
        QTest::newRow("a word of the sentence in Latin letters")
            << QStringLiteral("如果設定已被你或其他 App 改變，就不會覆蓋；GNOME 的擴充功能已停用")
            << QStringLiteral("如果設定已被你或其他 App 改變，就不會覆蓋；GNOME 的擴充功能已停用");
        // A bracketed program name is removed together with its brackets.
        QTest::newRow("a program's name")
            << QStringLiteral("鎖定要求逾時（systemd-logind）") << QStringLiteral("鎖定要求逾時") + seeLog;
        // The dot after the name ends the sentence; it must not turn the name into a dotted log
        // name.
        QTest::newRow("Zorvik's name ends a sentence")
            << QStringLiteral("請先結束 Zorvik.") << QStringLiteral("請先結束 Zorvik.");
        QTest::newRow("a service's error name in brackets")
            << QStringLiteral("螢幕保持亮著: 啟用電源狀態失敗（D-Bus inhibit service "
                              "org.freedesktop.DBus.Error.ServiceUnknown）")
            << QStringLiteral("螢幕保持亮著: 啟用電源狀態失敗") + seeLog;
        // English after the label is dropped whole and replaced by a short not-done phrase,
        // keeping the label.
        QTest::newRow("a backend's English after a label")
            << QStringLiteral("深色／淺色模式：Change appearance through xfconf failed: no dark variant of "
                              "the GTK theme \"Xfce\" is installed (looked in /usr/share/themes)")
            << QStringLiteral("深色／淺色模式：未能完成") + seeLog;
        // A known system error keeps the line before it, and the path in front of the error goes
        // with the error text.
        QTest::newRow("a full disk, with its path")
            << QStringLiteral(
                   "無法儲存咖啡廳設定\n/home/u/.config/zorvik/settings.json: No space left on device")
            << QStringLiteral("無法儲存咖啡廳設定\n磁碟空間不足，請清出一些空間後再試一次") + seeLog;
        QTest::newRow("a read-only folder after a label")
            << QStringLiteral("隱藏桌面圖示：/run/user/1000/zorvik/recovery.json: Read-only file system")
            << QStringLiteral("隱藏桌面圖示：磁碟目前只能讀取，無法寫入") + seeLog;
        // Each line is judged alone: the first loses its English, the second stays, and a single
        // note ends the whole text.
        QTest::newRow("several lines, each on its own")
            << QStringLiteral(
                   "隱藏桌面圖示：GSettings write failed: not writable\n音訊輸出或音量已變更，Zorvik "
                   "沒有取消靜音；請自行確認")
            << QStringLiteral(
                   "隱藏桌面圖示：未能完成\n音訊輸出或音量已變更，Zorvik 沒有取消靜音；請自行確認") +
                   seeLog;
        // When none of the user's words remain, a general sentence takes their place.
        QTest::newRow("nothing but codes")
            << QStringLiteral("logind refused") << QStringLiteral("操作沒有完成。") + seeLog;
        QTest::newRow("the services after the sentence")
            << QStringLiteral("鎖定要求逾時，目前無法確認螢幕是否已鎖定（systemd-logind）")
            << QStringLiteral("鎖定要求逾時，目前無法確認螢幕是否已鎖定") + seeLog;
    }

    void failuresInTheUsersWords() {
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        // The freedesktop names are passed in, so only names that desktop uses in sentences are
        // kept.
        const PlainWords plain = plainWords(detail, SystemWords::freedesktop().namesInSentences);
        QCOMPARE(plain.text, shown);
        // shortened has to be true exactly when the text changed, so an unchanged detail never
        // gets flagged.
        QCOMPARE(plain.shortened, shown != detail);
    }

    // On a system whose modes and menus keep their English names, those names stay in the sentence.
    void namesOfTheSystemStay() {
        // The English label is a macOS menu name; the bracketed code is still the log's.
        const QString detail = QStringLiteral("Keep Screen On: 啟用電源狀態失敗（IOKit 3）");
        QCOMPARE(plainWords(detail, SystemWords::macOS().namesInSentences).text,
                 QStringLiteral("Keep Screen On: 啟用電源狀態失敗（詳見系統記錄）"));
        // Without the macOS names the same detail is expected to keep none of its words.
        QVERIFY(plainWords(detail).nothingLeft);
    }

    // In English the words of the sentence are Latin letters too: only names with dots or digits,
    // paths and the brackets that hold them are the log's.
    void englishFailuresInTheUsersWords_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        const QString seeLog = QStringLiteral(" (details in the system log)");
        QTest::newRow("a sentence stays whole")
            << QStringLiteral("The audio changed, so Zorvik did not unmute; please check it yourself")
            << QStringLiteral("The audio changed, so Zorvik did not unmute; please check it yourself");
        QTest::newRow("dark/light is not a path")
            << QStringLiteral("You changed dark/light mode; Zorvik no longer sets it")
            << QStringLiteral("You changed dark/light mode; Zorvik no longer sets it");
        // The label before the colon stays while the bracketed service error goes.
        QTest::newRow("a service's error name in brackets")
            << QStringLiteral("Keep screen on: Taking the keep-awake hold failed (D-Bus inhibit service "
                              "org.freedesktop.DBus.Error.ServiceUnknown)")
            << QStringLiteral("Keep screen on: Taking the keep-awake hold failed") + seeLog;
        // A name followed by a number inside brackets counts as log text.
        QTest::newRow("a name and a number in brackets")
            << QStringLiteral("Taking the keep-awake hold failed (IOKit 5)")
            << QStringLiteral("Taking the keep-awake hold failed") + seeLog;
        QTest::newRow("a read-only folder after a label")
            << QStringLiteral(
                   "Hide desktop icons: /run/user/1000/zorvik/recovery.json: Read-only file system")
            << QStringLiteral("Hide desktop icons: the disk can only be read now, not written") + seeLog;
        // The dotted schema name is dropped, and not done stands in for the rest.
        QTest::newRow("a label with nothing else")
            << QStringLiteral("Dark/light mode: org.gnome.desktop.interface is not writable")
            << QStringLiteral("Dark/light mode: not done") + seeLog;
    }

    void englishFailuresInTheUsersWords() {
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        QTranslator english;
        // ZORVIK_ENGLISH_QM comes from the build; a failed load must fail the test rather than
        // compare untranslated text.
        QVERIFY(english.load(QStringLiteral(ZORVIK_ENGLISH_QM)));
        QVERIFY(QCoreApplication::installTranslator(&english));
        const PlainWords plain = plainWords(detail, SystemWords::freedesktop().namesInSentences);
        // This is removed before the comparisons, since a failed QCOMPARE returns at once and
        // would leave a local translator installed for later tests.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(plain.text, shown);
        QCOMPARE(plain.shortened, shown != detail);
    }
};

// A QCoreApplication is enough, and installTranslator above needs one to exist.
QTEST_GUILESS_MAIN(TestPlainWords)
#include "tst_PlainWords.moc"
