// SPDX-License-Identifier: GPL-3.0-or-later
// The feed's cache and read state in an in-memory defaults domain, with a clock the test moves.

#include "core/InMemoryUserDefaults.h"
#include "core/OddlarkCacheStore.h"
#include "core/OddlarkReadStateStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace zorvik;

namespace {

// The same keys the controller test gives its stores.
const QString cacheKey = QStringLiteral("zorvik.oddlark.cache");
const QString readKey = QStringLiteral("zorvik.oddlark.readState");

// Unlike the controller test's at, the third argument is seconds; minutes stay 0.
QDateTime at(int day, int hour = 0, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0, second), Qt::UTC);
}

OddlarkEntry entry(const QString& id, const QDateTime& published) {
    return OddlarkEntry{id, QStringLiteral("標題 ") + id,
                        QUrl(QStringLiteral("https://zorvik.example/") + id), published};
}

// A version 2 feed updated at 2024-05-20, the same values the controller test's fetched document
// carries.
OddlarkFeed feed(QList<OddlarkEntry> entries) {
    return OddlarkFeed{2, at(20), std::move(entries)};
}

// Invalid JSON or a non-object gives an empty object.
QJsonObject jsonOf(const QByteArray& data) {
    return QJsonDocument::fromJson(data).object();
}

// Counts the writes of one domain.
class CountingDefaults final : public UserDefaults {
public:
    QVariant object(const QString& key) const override { return inner->object(key); }
    // Only setObject is counted; reads and removals pass through uncounted.
    void setObject(const QString& key, const QVariant& value) override {
        ++writes;
        inner->setObject(key, value);
    }
    void removeObject(const QString& key) override { inner->removeObject(key); }
    std::shared_ptr<UserDefaults> suite(const QString& name) const override { return inner->suite(name); }
    std::optional<QString> loadError() const override { return std::nullopt; }

    std::shared_ptr<InMemoryUserDefaults> inner = std::make_shared<InMemoryUserDefaults>();
    int writes = 0;
};

} // namespace

class OddlarkStoresTest : public QObject {
    Q_OBJECT

    QDateTime now_ = at(10);
    // Each clock reads now_ when called, so moving now_ moves every store built with it; init
    // resets it before each test.
    OddlarkClock clock() {
        return [this] { return now_; };
    }

private Q_SLOTS:
    void init() { now_ = at(10); }

    void cacheRoundTripsAFeedWithStoredDates() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        OddlarkCacheStore store(defaults, cacheKey);
        // No record yet loads as none.
        QCOMPARE(store.load(), std::nullopt);
        const OddlarkFeed saved =
            feed({entry(QStringLiteral("a"), at(1, 0, 1)), entry(QStringLiteral("b"), at(2))});
        store.save(saved);
        QCOMPARE(store.load(), std::optional(saved));

        // Dates are seconds since 2001-01-01 UTC, URLs absolute strings.
        const QJsonObject envelope = jsonOf(*defaults->data(cacheKey));
        // The envelope carries its own version, 1, around the feed's version 2.
        QCOMPARE(envelope.value(QStringLiteral("version")).toInteger(), 1);
        const QJsonObject stored = envelope.value(QStringLiteral("feed")).toObject();
        // 2024-05-20 is 8540 days after 2001-01-01, and 8540 × 86400 = 737856000.
        QCOMPARE(stored.value(QStringLiteral("updated_at")).toDouble(), 737856000.0);
        const QJsonObject first = stored.value(QStringLiteral("entries")).toArray().at(0).toObject();
        // 2024-05-01 is 8521 days after the reference, so 8521 × 86400 + 1 s = 736214401.
        QCOMPARE(first.value(QStringLiteral("published_at")).toDouble(), 736214401.0);
        QCOMPARE(first.value(QStringLiteral("url")).toString(), QStringLiteral("https://zorvik.example/a"));
    }

    void storedDatesKeepFractionsOfASecond() {
        // 978307200 s after the Unix epoch is 2001-01-01 UTC, so this date is 123 ms after the
        // reference and stores as 0.123.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(978307200123, Qt::UTC);
        QCOMPARE(oddlarkStoredSeconds(date), 0.123);
        QCOMPARE(oddlarkDateFromStoredSeconds(0.123), date);
        // Negative values are allowed: −1 is one second before the reference.
        QCOMPARE(oddlarkDateFromStoredSeconds(-1.0),
                 QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), Qt::UTC));
    }

    void badCacheRecordsLoadAsNoneAndStay_data() {
        QTest::addColumn<QVariant>("stored");
        // A record a real save produced, then altered one way per row.
        const QJsonObject good = jsonOf([] {
            auto defaults = std::make_shared<InMemoryUserDefaults>();
            OddlarkCacheStore(defaults, cacheKey).save(feed({entry(QStringLiteral("a"), at(1))}));
            return *defaults->data(cacheKey);
        }());
        const auto data = [](const QJsonObject& object) {
            return QVariant(QJsonDocument(object).toJson(QJsonDocument::Compact));
        };
        QJsonObject version2 = good;
        version2.insert(QStringLiteral("version"), 2);
        QJsonObject badFeed = good;
        QJsonObject inner = good.value(QStringLiteral("feed")).toObject();
        // The inner feed gets version 1 instead of 2.
        inner.insert(QStringLiteral("version"), 1);
        badFeed.insert(QStringLiteral("feed"), inner);
        QJsonObject isoDates = good;
        inner = good.value(QStringLiteral("feed")).toObject();
        // ISO text where a stored date must be a number.
        inner.insert(QStringLiteral("updated_at"), QStringLiteral("2024-05-20T00:00:00Z"));
        isoDates.insert(QStringLiteral("feed"), inner);
        QJsonObject noVersion = good;
        noVersion.remove(QStringLiteral("version"));

        QTest::newRow("envelope version 2") << data(version2);
        QTest::newRow("feed breaking a rule") << data(badFeed);
        QTest::newRow("dates as text") << data(isoDates);
        QTest::newRow("no envelope version") << data(noVersion);
        QTest::newRow("not JSON") << QVariant(QByteArray("{oops"));
        // The same good JSON, but held as a string rather than as bytes.
        QTest::newRow("a string, not data") << QVariant(QString::fromUtf8(data(good).toByteArray()));
    }
    void badCacheRecordsLoadAsNoneAndStay() {
        QFETCH(QVariant, stored);
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->setObject(cacheKey, stored);
        // Each bad record loads as none.
        QCOMPARE(OddlarkCacheStore(defaults, cacheKey).load(), std::nullopt);
        // Loading leaves the bad record untouched: it is neither removed nor rewritten.
        QCOMPARE(defaults->object(cacheKey), stored);
    }

    void anInvalidFeedOrAFailingWriteKeepsTheEarlierRecord() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        OddlarkCacheStore store(defaults, cacheKey);
        const OddlarkFeed good = feed({entry(QStringLiteral("a"), at(1))});
        store.save(good);
        // Two entries share the id a, so this feed is not saved and the earlier record stays.
        store.save(feed({entry(QStringLiteral("a"), at(1)), entry(QStringLiteral("a"), at(2))}));
        QCOMPARE(store.load(), std::optional(good));

        defaults->setWriteFailure(QStringLiteral("disk full"));
        // With writes failing, save returns without throwing and load still gives the earlier
        // feed.
        store.save(feed({}));
        QCOMPARE(store.load(), std::optional(good));
    }

    void anEmptyFeedIsCachedToo() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        OddlarkCacheStore store(defaults, cacheKey);
        store.save(feed({entry(QStringLiteral("a"), at(1))}));
        store.save(feed({}));
        // An empty feed replaces the earlier one and loads back as an empty feed, not as none.
        QCOMPARE(store.load(), std::optional(feed({})));
    }

    void entriesFromBeforeTheFirstRunAreNeverNew() {
        auto defaults = std::make_shared<CountingDefaults>();
        OddlarkReadStateStore store(defaults, readKey, clock());
        // A first construction with no record writes the install time, now, at once.
        QCOMPARE(defaults->writes, 1);
        QCOMPARE(store.state().installedAt, at(10));

        now_ = at(11);
        const OddlarkFeed old = feed({entry(QStringLiteral("a"), at(1)), entry(QStringLiteral("b"), at(10))});
        // Both entries were published no later than the install time, so neither is unread; both
        // are recorded as read at now, the 11th, in one write.
        QCOMPARE(store.unreadIDs(old), QSet<QString>());
        QCOMPARE(defaults->writes, 2);
        QCOMPARE(store.state().readAt.value(QStringLiteral("a")), at(11));
        QCOMPARE(store.state().readAt.value(QStringLiteral("b")), at(11));

        // Nothing changes, nothing is written.
        now_ = at(12);
        // Already recorded, so a day later nothing is written and the times stay on the 11th.
        QCOMPARE(store.unreadIDs(old), QSet<QString>());
        QCOMPARE(defaults->writes, 2);
        QCOMPARE(store.state().readAt.value(QStringLiteral("a")), at(11));

        const QJsonObject stored = jsonOf(*defaults->data(readKey));
        // Stored as seconds since the reference, as the cache dates are.
        QCOMPARE(stored.value(QStringLiteral("installedAt")).toDouble(), oddlarkStoredSeconds(at(10)));
        QCOMPARE(stored.value(QStringLiteral("readAt")).toObject().value(QStringLiteral("a")).toDouble(),
                 oddlarkStoredSeconds(at(11)));
    }

    void aNewEntryStaysNewUntilOpenedAlsoAfterARestart() {
        auto defaults = std::make_shared<CountingDefaults>();
        const OddlarkFeed news = feed({entry(QStringLiteral("fresh"), at(10, 0, 1))});
        {
            OddlarkReadStateStore store(defaults, readKey, clock());
            // Published 1 s after install, so it is unread; asking twice writes nothing, leaving
            // only the install write.
            QCOMPARE(store.unreadIDs(news), QSet<QString>{QStringLiteral("fresh")});
            QCOMPARE(store.unreadIDs(news), QSet<QString>{QStringLiteral("fresh")});
            QCOMPARE(defaults->writes, 1);
        }
        now_ = at(15);
        // A restart reads the stored state: no write, and the install time stays the 10th.
        OddlarkReadStateStore restarted(defaults, readKey, clock());
        QCOMPARE(defaults->writes, 1);
        QCOMPARE(restarted.state().installedAt, at(10));
        QCOMPARE(restarted.unreadIDs(news), QSet<QString>{QStringLiteral("fresh")});
        // Records the read at now, the 15th.
        restarted.markRead(QStringLiteral("fresh"));
        QCOMPARE(restarted.unreadIDs(news), QSet<QString>());

        // A third store reads the mark back from the domain.
        OddlarkReadStateStore again(defaults, readKey, clock());
        QCOMPARE(again.unreadIDs(news), QSet<QString>());
        QCOMPARE(again.state().readAt.value(QStringLiteral("fresh")), at(15));
    }

    void publishedExactlyAtInstallIsNotNew() {
        OddlarkReadStateStore store(std::make_shared<InMemoryUserDefaults>(), readKey, clock());
        // Published exactly at install is not new, and it is recorded as read.
        QCOMPARE(store.unreadIDs(feed({entry(QStringLiteral("edge"), at(10))})), QSet<QString>());
        QVERIFY(store.state().readAt.contains(QStringLiteral("edge")));
    }

    void markReadRecordsAnyIdAndReplacesTheTime() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        OddlarkReadStateStore store(defaults, readKey, clock());
        // Any id can be marked, whether a feed shows it or not.
        store.markRead(QStringLiteral("not-in-any-feed"));
        now_ = at(12);
        // Marking again replaces the time rather than keeping the first one.
        store.markRead(QStringLiteral("not-in-any-feed"));
        QCOMPARE(store.state().readAt.value(QStringLiteral("not-in-any-feed")), at(12));
        // The replaced time is what a new store reads back.
        QCOMPARE(OddlarkReadStateStore(defaults, readKey, clock())
                     .state()
                     .readAt.value(QStringLiteral("not-in-any-feed")),
                 at(12));
    }

    void anUnreadableReadStateStartsAfreshDatedNow_data() {
        // Each row breaks one part of the expected shape: JSON bytes with a numeric installedAt
        // and a readAt object of numbers.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not JSON") << QVariant(QByteArray("not json"));
        QTest::newRow("no readAt") << QVariant(QByteArray(R"({"installedAt":1})"));
        QTest::newRow("readAt not numbers")
            << QVariant(QByteArray(R"({"installedAt":1,"readAt":{"a":"x"}})"));
        QTest::newRow("installedAt as text") << QVariant(QByteArray(R"({"installedAt":"1","readAt":{}})"));
        QTest::newRow("a string, not data") << QVariant(QStringLiteral(R"({"installedAt":1,"readAt":{}})"));
    }
    void anUnreadableReadStateStartsAfreshDatedNow() {
        QFETCH(QVariant, stored);
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->setObject(readKey, stored);
        // An unreadable record is replaced by a fresh state dated now, with no reads.
        OddlarkReadStateStore store(defaults, readKey, clock());
        QCOMPARE(store.state().installedAt, at(10));
        QVERIFY(store.state().readAt.isEmpty());
        // The fresh state is also written back over the bad record.
        QCOMPARE(jsonOf(*defaults->data(readKey)).value(QStringLiteral("installedAt")).toDouble(),
                 oddlarkStoredSeconds(at(10)));
    }

    void aStoredReadStateIsUsedAsItIs() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        // installedAt 0 is the reference itself and 1.5 is 1.5 s after it; the extra key is
        // tolerated.
        defaults->setData(readKey, R"({"installedAt":0,"readAt":{"x":1.5},"extra":true})");
        OddlarkReadStateStore store(defaults, readKey, clock());
        QCOMPARE(store.state().installedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(store.state().readAt.value(QStringLiteral("x")),
                 QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC));
        // A readable record is not rewritten, so the extra key survives byte for byte.
        QCOMPARE(*defaults->data(readKey),
                 QByteArray(R"({"installedAt":0,"readAt":{"x":1.5},"extra":true})"));
    }
};

QTEST_GUILESS_MAIN(OddlarkStoresTest)
#include "tst_OddlarkStores.moc"
