// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks the platform hands the work modes, against the kernel's own figures, and the store
// reading them.

#include "StoreFixture.h"
#include "core/StateStore.h"
#include "platform/PlatformFactory.h"

#include <QFile>
#include <QTest>

using namespace zorvik;

class TestSystemClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kernel's boot-time clock behind /proc/uptime keeps counting while the machine sleeps; the
    // clock that stops (uptime without suspend) or wall-clock time would not agree with it.
    void continuousTimeCountsSuspend() {
        const WorkModeClocks clocks = platform::systemClocks();
        QFile uptime(QStringLiteral("/proc/uptime"));
        QVERIFY2(uptime.open(QIODevice::ReadOnly), "no /proc/uptime to compare with");
        const double before = clocks.continuous();
        const double boottime = uptime.readAll().split(' ').value(0).toDouble();
        const double after = clocks.continuous();
        QVERIFY(before <= after);
        QVERIFY2(boottime > before - 1 && boottime < after + 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(boottime).arg(before)));
        // Continuous time also counts suspended time, so it never runs behind uptime.
        QVERIFY(clocks.continuous() >= clocks.uptime() - 0.001);
    }

    // As the application builds it: agent timing on uptime, cafe mode on continuous time.
    void aStoreOverThemReadsUptimeAndContinuousTime() {
        testing::StoreParts parts;
        const WorkModeClocks clocks = platform::systemClocks();
        const std::unique_ptr<StateStore> store = parts.makeStore(ProductCapabilities::free(), clocks);
        const double uptime = clocks.uptime();
        const double continuous = clocks.continuous();
        const double storeUptime = store->clock();
        const double storeContinuous = store->cafeClock();
        QVERIFY(storeUptime >= uptime && storeUptime - uptime < 1.0);
        QVERIFY(storeContinuous >= continuous && storeContinuous - continuous < 1.0);
    }
};

QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_SystemClock.moc"
