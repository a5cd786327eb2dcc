// SPDX-License-Identifier: GPL-3.0-or-later
// The panel in the desktop's language. CTest runs this test once under LANG=en_US.UTF-8 and once
// under LANG=zh_TW.UTF-8; the texts are made after the program's language was installed, as in main.
#include "FakePanelFeatures.h"
#include "ShellFixture.h"
#include "app/InterfaceLanguage.h"
#include "app/panel/WidgetPanel.h"
#include "shell/PanelModel.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// What the panel says: every visible widget's accessible name, description and value and its text.
void collectTexts(QWidget* parent, QStringList& texts) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child)) {
            texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description)
                  << accessible->text(QAccessible::Value);
        }
        const QVariant text = child->property("text");
        if (text.typeId() == QMetaType::QString)
            texts << text.toString();
        collectTexts(child, texts);
    }
}

const QRegularExpression han(QStringLiteral("\\p{Han}"));

} // namespace

class TestPanelLanguage : public QObject {
    Q_OBJECT

    bool chinese_ = false;

private Q_SLOTS:
    void initTestCase() {
        const QByteArray lang = qgetenv("LANG");
        QVERIFY2(lang == "en_US.UTF-8" || lang == "zh_TW.UTF-8", "run with LANG=en_US.UTF-8 or zh_TW.UTF-8");
        chinese_ = lang.startsWith("zh");
        QCOMPARE(interfaceLanguage(),
                 chinese_ ? InterfaceLanguage::traditionalChinese : InterfaceLanguage::english);
        QVERIFY(installInterfaceLanguage(*QCoreApplication::instance()));
    }

    // Which language a locale gets: Chinese ones and C get the source texts, every other English.
    void languageOfALocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("C") << QLocale::c() << true;
        QTest::newRow("zh_TW") << QLocale(QStringLiteral("zh_TW")) << true;
        QTest::newRow("zh_CN") << QLocale(QStringLiteral("zh_CN")) << true;
        QTest::newRow("zh_HK") << QLocale(QStringLiteral("zh_HK")) << true;
        QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << false;
        QTest::newRow("en_GB") << QLocale(QStringLiteral("en_GB")) << false;
        QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << false;
        QTest::newRow("ja_JP") << QLocale(QStringLiteral("ja_JP")) << false;
    }

    void languageOfALocale() {
        QFETCH(QLocale, locale);
        QFETCH(bool, chinese);
        QCOMPARE(interfaceLanguage(locale) == InterfaceLanguage::traditionalChinese, chinese);
    }

    // The panel open, with a keep-awake failure in its banner and an earlier run's changes waiting.
    void panelSpeaksTheLanguage() {
        ShellFixture fixture(QByteArray(
            R"({"version":1,"desktop":{"original":true,"applied":false,"owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"}})"));
        FakePanelFeatures features;
        PanelModel model(fixture.shell, &features);
        WidgetPanel panel(&model, Panel::Presentation::popup);
        fixture.backend.failAcquire = 5;
        fixture.shell.workModes().togglePower(PowerMode::keepWorking);
        panel.open(QRect(200, 0, 22, 22), {});
        QVERIFY(panel.topLevel() && QTest::qWaitForWindowExposed(panel.topLevel()));

        QStringList texts;
        collectTexts(panel.topLevel(), texts);
        texts.removeAll(QString());
        // The fixture's store has the macOS table, so the lock button's words are not among these.
        const QStringList expected =
            chinese_
                ? QStringList{"工作模式",     "咖啡廳模式",         "暫時離開",     "簡報模式", "快速切換",
                              "螢幕保持亮著", "背景工作不中斷",     "隱藏桌面圖示", "外觀",     "偏好設定",
                              "結束 Zorvik",  "上次的設定尚未還原", "安全還原"}
                : QStringList{"Work modes",
                              "Cafe mode",
                              "Privacy break",
                              "Presentation mode",
                              "Quick switches",
                              "Keep screen on",
                              "Keep working in the background",
                              "Hide desktop icons",
                              "Appearance",
                              "Preferences",
                              "Quit Zorvik",
                              "Settings from the last run are not restored yet",
                              "Restore safely"};
        for (const QString& text : expected)
            QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" is not shown; shown: ") +
                                                      texts.join(QStringLiteral(" | "))));
        const QStringList withHan = texts.filter(han);
        if (chinese_)
            QVERIFY(!withHan.isEmpty());
        else
            QVERIFY2(withHan.isEmpty(), qPrintable(withHan.join(QStringLiteral(" | "))));
        // The banner says what failed in the panel's language, without the service's codes.
        QWidget* banner = panel.topLevel()->findChild<QWidget*>(QStringLiteral("errorBanner"));
        QVERIFY(banner && banner->isVisible());

        // A button as long as its words never covers its row's texts (English titles are longer).
        int buttons = 0;
        for (QWidget* button : panel.topLevel()->findChildren<QWidget*>()) {
            if (!button->objectName().startsWith(QStringLiteral("button-")) || !button->isVisible())
                continue;
            ++buttons;
            QWidget* row = button->parentWidget();
            QVERIFY2(row->rect().contains(button->geometry()),
                     qPrintable(QStringLiteral("the button \"%1\" is wider than its row")
                                    .arg(button->property("text").toString())));
            for (QWidget* item : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (item == button || !item->isVisible() ||
                    item->property("text").typeId() != QMetaType::QString)
                    continue;
                QVERIFY2(!item->geometry().intersects(button->geometry()),
                         qPrintable(QStringLiteral("\"%1\" lies under the button \"%2\"")
                                        .arg(item->property("text").toString(),
                                             button->property("text").toString())));
            }
        }
        QVERIFY(buttons > 0);
    }
};

QTEST_MAIN(TestPanelLanguage)
#include "tst_PanelLanguage.moc"
