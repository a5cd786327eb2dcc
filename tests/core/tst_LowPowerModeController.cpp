// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "core/LowPowerFailure.h"
#include "core/LowPowerModeController.h"

#include <QList>
#include <QTest>

using namespace zorvik;
using zorvik::testing::awaited;

namespace {
// Serves the scripted reads in order (nullopt = that read fails) and records switch requests.
struct ScriptedLowPower final : LowPowerBackend {
    QList<std::optional<LowPowerSnapshot>>* reads;
    bool setSucceeds = true;
    int sets = 0;

    QCoro::Task<LowPowerSnapshot> read() override {
        const auto next = reads->isEmpty() ? std::nullopt : reads->takeFirst();
        if (!next)
            throw LowPowerFailure(QStringLiteral("目前電源來源不明"));
        co_return *next;
    }
    QCoro::Task<> set(bool, LowPowerSource) override {
        ++sets;
        if (!setSucceeds)
            throw LowPowerFailure(QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件"));
        co_return;
    }
};

const LowPowerSnapshot batteryOff{LowPowerSource::battery, false};
const LowPowerSnapshot batteryOn{LowPowerSource::battery, true};
const LowPowerSnapshot chargerOn{LowPowerSource::charger, true};
} // namespace

class TestLowPowerModeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refresh() {
        QList<std::optional<LowPowerSnapshot>> reads{std::nullopt, batteryOn};
        auto backend = std::make_unique<ScriptedLowPower>();
        backend->reads = &reads;
        LowPowerModeController controller(std::move(backend));
        QVERIFY(!awaited(controller.refresh()));
        QCOMPARE(controller.lastError(),
                 std::optional<QString>(QStringLiteral("無法讀取低耗電模式：目前電源來源不明")));
        QCOMPARE(awaited(controller.refresh()), std::optional<LowPowerSnapshot>(batteryOn));
        QVERIFY(!controller.lastError());
    }

    void toggle_data() {
        QTest::addColumn<QList<std::optional<LowPowerSnapshot>>>("reads");
        QTest::addColumn<bool>("setSucceeds");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<std::optional<LowPowerSnapshot>>("snapshot");

        using Reads = QList<std::optional<LowPowerSnapshot>>;
        QTest::newRow("flipped") << Reads{batteryOff, batteryOn} << true << true << ""
                                 << std::optional(batteryOn);
        QTest::newRow("read back unchanged")
            << Reads{batteryOff, batteryOff, batteryOff} << true << false
            << "無法切換低耗電模式：低耗電模式或電源來源與要求不符；請到系統設定確認"
            << std::optional(batteryOff);
        QTest::newRow("source changed meanwhile")
            << Reads{batteryOff, chargerOn, chargerOn} << true << false
            << "無法切換低耗電模式：低耗電模式或電源來源與要求不符；請到系統設定確認"
            << std::optional(chargerOn);
        QTest::newRow("switch refused")
            << Reads{batteryOff, batteryOff} << false << false
            << "無法切換低耗電模式：切換需要管理員授權；目前尚未安裝或核准權限元件"
            << std::optional(batteryOff);
        QTest::newRow("every read fails")
            << Reads{} << true << false << "無法切換低耗電模式：目前電源來源不明"
            << std::optional<LowPowerSnapshot>();
    }

    void toggle() {
        QFETCH(QList<std::optional<LowPowerSnapshot>>, reads);
        QFETCH(bool, setSucceeds);
        QFETCH(bool, result);
        QFETCH(QString, error);
        QFETCH(std::optional<LowPowerSnapshot>, snapshot);
        auto backend = std::make_unique<ScriptedLowPower>();
        backend->reads = &reads;
        backend->setSucceeds = setSucceeds;
        LowPowerModeController controller(std::move(backend));
        QCOMPARE(awaited(controller.toggle()), result);
        QCOMPARE(controller.lastError().value_or(QString()), error);
        QCOMPARE(controller.snapshot(), snapshot);
    }
};

QTEST_GUILESS_MAIN(TestLowPowerModeController)
#include "tst_LowPowerModeController.moc"
