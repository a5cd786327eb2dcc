// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReclaimingHTTPClient.h"
#include "RecordingReclaimer.h"
#include "TaskFailure.h"

#include <QCoroSignal>
#include <QTest>

#include <memory>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Answers each request once the test opens the gate; fails it instead when `fail` is set.
class GatedClient final : public QObject, public OddlarkHTTPClient {
    Q_OBJECT

public:
    bool fail = false;
    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest) override {
        co_await qCoro(this, &GatedClient::opened);
        if (fail)
            throw OddlarkTransportFailure(-1003, QStringLiteral("host not found"));
        co_return OddlarkHTTPResponse{200, QByteArrayLiteral("{}"), false};
    }

Q_SIGNALS:
    void opened();
};

struct Fixture {
    std::shared_ptr<GatedClient> inner = std::make_shared<GatedClient>();
    RecordingReclaimer* reclaimer = new RecordingReclaimer;
    bool panelExists = false;
    ReclaimingHTTPClient client{inner, std::unique_ptr<platform::MemoryReclaimer>(reclaimer),
                                [this] { return !panelExists; }};
};

const QStringList markOnly{QStringLiteral("mark")};
const QStringList markThenReclaim{QStringLiteral("mark"), QStringLiteral("reclaim")};

} // namespace

class TestReclaimingHTTPClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fetch's memory goes back once it ended, also when it failed.
    void givesBackAfterTheFetch_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("answered") << false;
        QTest::newRow("failed") << true;
    }
    void givesBackAfterTheFetch() {
        QFETCH(bool, fail);
        Fixture f;
        f.inner->fail = fail;
        std::optional<std::optional<QString>> failure;
        auto run = [&]() -> QCoro::Task<> { failure = co_await detail::catchingFailure(f.client.data({})); };
        auto task = run();
        QCOMPARE(f.reclaimer->calls, markOnly);
        Q_EMIT f.inner->opened();
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(failure->has_value(), fail);
        QCOMPARE(f.reclaimer->calls, markOnly); // not before the network stack let go
        QTRY_COMPARE(f.reclaimer->calls, markThenReclaim);
    }

    // Two fetches at once: one mark before the first, one reclaim after the last.
    void overlappingFetchesReclaimOnce() {
        Fixture f;
        int done = 0;
        auto run = [&]() -> QCoro::Task<> {
            co_await f.client.data({});
            ++done;
        };
        auto first = run();
        auto second = run();
        Q_EMIT f.inner->opened();
        QTRY_COMPARE(done, 2);
        QTRY_COMPARE(f.reclaimer->calls, markThenReclaim);
        QTest::qWait(1200);
        QCOMPARE(f.reclaimer->calls, markThenReclaim);
    }

    // With the panel there, fetches pass through: dropping the panel gives their memory back.
    void leavesItToThePanel() {
        Fixture f;
        f.panelExists = true;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await f.client.data({});
            done = true;
        };
        auto task = run();
        Q_EMIT f.inner->opened();
        QTRY_VERIFY(done);
        QTest::qWait(1200);
        QVERIFY(f.reclaimer->calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReclaimingHTTPClient)
#include "tst_ReclaimingHTTPClient.moc"
