// SPDX-License-Identifier: GPL-3.0-or-later
// The feed controller over the real client and stores, with a scripted transport the test can
// hold, an in-memory defaults domain, a captured log and a clock the test moves.

#include "CapturingSystemLog.h"

#include "core/InMemoryUserDefaults.h"
#include "core/OddlarkController.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace zorvik;
using zorvik::testing::CapturingSystemLog;

namespace {

// A UTC time in May 2024; the fixture's clock starts at at(10), midnight on the 10th.
QDateTime at(int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second), Qt::UTC);
}

// Entries differ only by id and publish date; the title and URL are derived from the id.
OddlarkEntry entry(const QString& id, const QDateTime& published) {
    return OddlarkEntry{id, QStringLiteral("標題 ") + id,
                        QUrl(QStringLiteral("https://zorvik.example/") + id), published};
}

// Builds the version 2 body the client parses, with ISO text dates; updated_at is fixed at
// 2024-05-20, which is why a cached fetch reads back as at(20).
QByteArray document(const QList<OddlarkEntry>& entries) {
    QJsonArray array;
    for (const OddlarkEntry& e : entries)
        array.append(QJsonObject{{QStringLiteral("id"), e.id},
                                 {QStringLiteral("title"), e.title},
                                 {QStringLiteral("url"), e.url.toString()},
                                 {QStringLiteral("published_at"), e.publishedAt.toString(Qt::ISODate)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 2},
                                     {QStringLiteral("updated_at"), QStringLiteral("2024-05-20T00:00:00Z")},
                                     {QStringLiteral("entries"), array}})
        .toJson(QJsonDocument::Compact);
}

// Answers with what `answer` returns; while `hold` is set, each request waits for release().
class HeldTransport final : public OddlarkHTTPClient {
public:
    // Called once per request after any hold, so a function that throws, such as offline, acts as
    // a transport failure.
    std::function<OddlarkHTTPResponse()> answer;
    bool hold = false;
    int requests = 0;
    // Holds the single waiting request; a second held request would replace it, so tests hold one
    // at a time.
    std::optional<QPromise<void>> pending;

    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest) override {
        // Counted on entry, so a request still held already counts.
        ++requests;
        if (hold) {
            pending.emplace();
            QFuture<void> future = pending->future();
            // Started and awaited; release() finishing the promise lets the coroutine go on to
            // produce its answer.
            pending->start();
            co_await future;
        }
        co_return answer();
    }
    void release() {
        // Requires a held request: pending must be set.
        pending->finish();
        pending.reset();
    }
};

OddlarkHTTPResponse ok(const QList<OddlarkEntry>& entries) {
    return {200, document(entries), false};
}

// Thrown, so this never returns; the code appears in the controller's log line as network_-1009.
[[noreturn]] OddlarkHTTPResponse offline() {
    throw OddlarkTransportFailure(-1009);
}

// A domain whose writes throw something other than a Failure while `throwing` is set, as a broken
// store below it might.
class BrokenDefaults final : public UserDefaults {
public:
    // Only setObject can fail; reads, removals and suites go straight to the wrapped domain, and
    // throwing starts true.
    explicit BrokenDefaults(std::shared_ptr<UserDefaults> inner) : inner_(std::move(inner)) {}
    bool throwing = true;

    QVariant object(const QString& key) const override { return inner_->object(key); }
    void setObject(const QString& key, const QVariant& value) override {
        if (throwing)
            throw std::runtime_error("the store broke");
        inner_->setObject(key, value);
    }
    void removeObject(const QString& key) override { inner_->removeObject(key); }
    std::shared_ptr<UserDefaults> suite(const QString& name) const override { return inner_->suite(name); }
    std::optional<QString> loadError() const override { return std::nullopt; }

private:
    std::shared_ptr<UserDefaults> inner_;
};

struct Fixture {
    // Every store in a fixture shares this one in-memory domain under its own key, so a test can
    // seed or inspect the raw records.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
    std::shared_ptr<CapturingSystemLog> log = std::make_shared<CapturingSystemLog>();
    // The clock lambda captures the fixture and reads now on each call, so assigning now moves
    // time for the controller and its read state; the fixture must stay in place while the
    // controller lives.
    QDateTime now = at(10);
    std::unique_ptr<OddlarkController> controller;

    Fixture() {
        transport->answer = [] { return ok({}); };
        make();
    }
    // Replaces the controller over the same domain, destroying the old one, which acts as a
    // restart.
    void make() {
        const OddlarkClock clock = [this] { return now; };
        controller = std::make_unique<OddlarkController>(
            OddlarkClient(QUrl(QStringLiteral("https://zorvik.example/oddlark.json")), transport),
            std::make_unique<OddlarkCacheStore>(defaults, QStringLiteral("zorvik.oddlark.cache")),
            std::make_unique<OddlarkReadStateStore>(defaults, QStringLiteral("zorvik.oddlark.readState"),
                                                    clock),
            log, clock);
    }
    // Writes the cache through a separate store on the same key, behind the controller's back; the
    // controller sees it only when it reads the cache.
    void cache(const QList<OddlarkEntry>& entries) {
        OddlarkCacheStore(defaults, QStringLiteral("zorvik.oddlark.cache"))
            .save(OddlarkFeed{2, at(20), entries});
    }
    // Drives the refresh to completion.
    void refresh() { QCoro::waitFor(controller->refresh()); }
    // The items as "id" or "id*" for a new one.
    QStringList shown() const {
        QStringList words;
        for (const OddlarkDisplayItem& item : controller->items())
            words << item.id() + (item.isNew ? QStringLiteral("*") : QString());
        return words;
    }
};

} // namespace

class OddlarkControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second refresh fetches only once 300 s have passed since the last attempt; a clock set one
    // hour back does not count as time passed.
    void refreshesAreThrottled_data() {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("fetches");
        QTest::newRow("299 s") << 299 << 1;
        QTest::newRow("300 s") << 300 << 2;
        QTest::newRow("clock went back") << -3600 << 1;
    }
    void refreshesAreThrottled() {
        QFETCH(int, secondsLater);
        Fixture fixture;
        fixture.refresh();
        // The attempt is dated by the clock when the refresh starts.
        QCOMPARE(fixture.controller->lastAttemptAt(), at(10));
        fixture.now = at(10).addSecs(secondsLater);
        fixture.refresh();
        QTEST(fixture.transport->requests, "fetches");
    }

    void aFailedAttemptCountsForTheThrottleToo() {
        Fixture fixture;
        fixture.transport->answer = offline;
        fixture.refresh();
        // Four minutes fifty-nine seconds is 299 s, still inside the window, even though the first
        // attempt failed.
        fixture.now = at(10, 0, 4, 59);
        fixture.refresh();
        QCOMPARE(fixture.transport->requests, 1);
    }

    void aRefreshWhileFetchingReturnsAtOnce() {
        Fixture fixture;
        fixture.transport->hold = true;
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("a"), at(11))}); };
        QCoro::Task<> first = fixture.controller->refresh();
        // The first refresh is held in the transport, so its fetch is still running.
        QVERIFY(fixture.controller->isFetching());
        // A day later, past the throttle, so only the running fetch can stop the second refresh
        // from requesting.
        fixture.now = at(11);
        QCoro::Task<> second = fixture.controller->refresh();
        QVERIFY(second.isReady());
        QCOMPARE(fixture.transport->requests, 1);
        fixture.transport->release();
        QCoro::waitFor(first);
        QVERIFY(!fixture.controller->isFetching());
        // Published on the 11th, after the install time of the 10th, so the entry shows as new.
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("a*")});
    }

    // A store that throws something other than a Failure while the fetched feed is kept still
    // ends the fetch: the next refresh fetches again instead of returning at once for good.
    void aStoreThatThrowsStillEndsTheFetch() {
        Fixture fixture;
        // Only the cache store gets the broken domain; the read state keeps the working one.
        auto broken = std::make_shared<BrokenDefaults>(fixture.defaults);
        const OddlarkClock clock = [&fixture] { return fixture.now; };
        fixture.controller = std::make_unique<OddlarkController>(
            OddlarkClient(QUrl(QStringLiteral("https://zorvik.example/oddlark.json")), fixture.transport),
            std::make_unique<OddlarkCacheStore>(broken, QStringLiteral("zorvik.oddlark.cache")),
            std::make_unique<OddlarkReadStateStore>(fixture.defaults,
                                                    QStringLiteral("zorvik.oddlark.readState"), clock),
            fixture.log, clock);
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("a"), at(11))}); };
        // Turns whatever the refresh throws into true, so waitFor does not rethrow.
        const auto threw = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            try {
                co_await task;
            } catch (...) {
                co_return true;
            }
            co_return false;
        };
        // The exception from the cache write passes out of refresh.
        QVERIFY(QCoro::waitFor(threw(fixture.controller->refresh())));
        QVERIFY(!fixture.controller->isFetching());

        broken->throwing = false;
        // Past the throttle, so the refresh fetches again, and with throwing off the cache write
        // reaches the inner domain.
        fixture.now = at(11);
        fixture.refresh();
        QCOMPARE(fixture.transport->requests, 2);
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("a*")});
    }

    void aFailureAtStartShowsTheCache() {
        Fixture fixture;
        // old was published before install and new after it, so only new is marked.
        fixture.cache({entry(QStringLiteral("old"), at(1)), entry(QStringLiteral("new"), at(11))});
        fixture.transport->answer = offline;
        fixture.refresh();
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("old"), QStringLiteral("new*")}));
        QCOMPARE(fixture.log->lines,
                 QStringList{QStringLiteral("Zorvik Oddlark refresh failed: network_-1009")});
    }

    void aFailureWithoutCacheShowsNothing() {
        Fixture fixture;
        // A 500 with an empty body is logged as an invalid response; with no cache there is
        // nothing to fall back to.
        fixture.transport->answer = [] { return OddlarkHTTPResponse{500, {}, false}; };
        fixture.refresh();
        QVERIFY(fixture.controller->items().isEmpty());
        QCOMPARE(fixture.log->lines,
                 QStringList{QStringLiteral("Zorvik Oddlark refresh failed: invalid_response")});
    }

    void aFailureAfterASuccessKeepsTheItemsAndTheCache() {
        Fixture fixture;
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("fetched"), at(11))}); };
        fixture.refresh();
        // The bytes the successful refresh stored.
        const QByteArray cached = *fixture.defaults->data(QStringLiteral("zorvik.oddlark.cache"));
        // Were the cache read again, this entry would show.
        fixture.cache({entry(QStringLiteral("other"), at(11))});
        fixture.transport->answer = offline;
        fixture.now = at(11);
        fixture.refresh();
        // The failed refresh keeps the fetched items instead of falling back to the cache, which
        // now holds other.
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("fetched*")});
        // Saving the fetched feed directly gives the same bytes as the successful refresh, so that
        // refresh cached the feed as fetched.
        fixture.cache({entry(QStringLiteral("fetched"), at(11))});
        QCOMPARE(*fixture.defaults->data(QStringLiteral("zorvik.oddlark.cache")), cached);
    }

    void aSuccessfulEmptyFeedEmptiesTheItemsAndTheCache() {
        Fixture fixture;
        // Seeds a cached entry and shows it before the refresh.
        fixture.cache({entry(QStringLiteral("a"), at(11))});
        fixture.controller->loadCache();
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("a*")});
        // The default answer is an empty feed; it replaces both the items and the cache and logs
        // nothing.
        fixture.refresh();
        QVERIFY(fixture.controller->items().isEmpty());
        QCOMPARE(OddlarkCacheStore(fixture.defaults, QStringLiteral("zorvik.oddlark.cache")).load(),
                 std::optional(OddlarkFeed{2, at(20), {}}));
        QVERIFY(fixture.log->lines.isEmpty());
    }

    // Storage that cannot be written never stops the feed: the earlier record stays, and each
    // failed write is logged once with its reason.
    void aFailedWriteKeepsTheRecordAndIsLogged() {
        Fixture fixture;
        fixture.cache({entry(QStringLiteral("old"), at(11))});
        const QByteArray cached = *fixture.defaults->data(QStringLiteral("zorvik.oddlark.cache"));
        // From here each write to the domain fails with this reason; the read state's first write
        // already happened when the fixture built the controller.
        fixture.defaults->setWriteFailure(QStringLiteral("/cfg/zorvik.json: No space left on device"));
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("fetched"), at(11))}); };
        fixture.refresh();
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("fetched*")});
        // The cache save failed, so the earlier record is still there.
        QCOMPARE(*fixture.defaults->data(QStringLiteral("zorvik.oddlark.cache")), cached);
        // markOpened writes the read state, which fails too, giving the second logged line after
        // the failed cache save.
        fixture.controller->markOpened(QStringLiteral("fetched"));
        QCOMPARE(fixture.log->lines.size(), 2);
        for (const QString& line : std::as_const(fixture.log->lines))
            QVERIFY2(line.startsWith(QStringLiteral("Zorvik Oddlark storage error: ")) &&
                         line.endsWith(QStringLiteral("/cfg/zorvik.json: No space left on device")),
                     qPrintable(line));
    }

    // The entry is published on the 1st, before install, so it is never new.
    void loadCacheWithoutCacheKeepsTheItems() {
        Fixture fixture;
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("a"), at(1))}); };
        fixture.refresh();
        fixture.defaults->removeObject(QStringLiteral("zorvik.oddlark.cache"));
        // With no cache record, loadCache leaves the fetched items as they are.
        fixture.controller->loadCache();
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("a")});
    }

    void openedEntriesStayRead() {
        Fixture fixture;
        fixture.cache({entry(QStringLiteral("a"), at(11)), entry(QStringLiteral("b"), at(12))});
        fixture.controller->loadCache();
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("a*"), QStringLiteral("b*")}));

        fixture.controller->markOpened(QStringLiteral("a"));
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b*")}));
        // An id that is not shown changes no item but is still recorded.
        fixture.controller->markOpened(QStringLiteral("not-shown"));
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b*")}));

        fixture.controller->loadCache();
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b*")}));
        // A new start reads the same state back.
        fixture.make();
        fixture.controller->loadCache();
        QCOMPARE(fixture.shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b*")}));
        // Reads the stored state directly to check the unshown id was saved.
        OddlarkReadStateStore readState(fixture.defaults, QStringLiteral("zorvik.oddlark.readState"));
        QVERIFY(readState.state().readAt.contains(QStringLiteral("not-shown")));
    }

    void anEntryOpenedDuringAFetchIsNotNewAfterIt() {
        Fixture fixture;
        fixture.cache({entry(QStringLiteral("a"), at(11))});
        fixture.controller->loadCache();
        fixture.transport->hold = true;
        // The fetch returns the same entry, still new by its date alone.
        fixture.transport->answer = [] { return ok({entry(QStringLiteral("a"), at(11))}); };
        QCoro::Task<> refresh = fixture.controller->refresh();
        // Opened while the fetch is held, before its result arrives.
        fixture.controller->markOpened(QStringLiteral("a"));
        fixture.transport->release();
        QCoro::waitFor(refresh);
        // The fetched result honours the opening made during the fetch.
        QCOMPARE(fixture.shown(), QStringList{QStringLiteral("a")});
    }

    void aControllerGoneDuringAFetchIsLeftAlone() {
        Fixture fixture;
        fixture.transport->hold = true;
        QCoro::Task<> refresh = fixture.controller->refresh();
        // The controller is destroyed while its fetch is held in the transport.
        fixture.controller.reset();
        fixture.transport->release();
        QCoro::waitFor(refresh);
        // The refresh then finishes without logging anything.
        QVERIFY(fixture.log->lines.isEmpty());
    }

    void accessibilityLabels() {
        const OddlarkEntry e = entry(QStringLiteral("a"), at(1));
        // The label is the title alone, with a new-content marker appended only for a new item.
        QCOMPARE((OddlarkDisplayItem{e, false}.accessibilityLabel()), QStringLiteral("標題 a"));
        QCOMPARE((OddlarkDisplayItem{e, true}.accessibilityLabel()), QStringLiteral("標題 a，新內容"));
    }
};

QTEST_GUILESS_MAIN(OddlarkControllerTest)
#include "tst_OddlarkController.moc"
