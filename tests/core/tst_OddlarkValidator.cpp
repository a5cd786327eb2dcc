// SPDX-License-Identifier: GPL-3.0-or-later
// The feed document's rules: decoding from bytes, validating a built feed, dates, ids, titles and
// links.

#include "core/OddlarkValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zorvik;

namespace {

// Builds one wire-format entry with every required key; the defaults form a valid entry with a
// non-ASCII title, so each data row can change one field from a known-good baseline.
QJsonObject entryObject(const QString& id = QStringLiteral("first-note"),
                        const QString& title = QStringLiteral("新功能上線"),
                        const QString& url = QStringLiteral("https://zorvik.example/notes/1")) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("published_at"), QStringLiteral("2024-05-01T08:30:00Z")}};
}

// Wraps the entries in a version-2 document whose updated_at carries a +08:00 offset;
// decodesAValidDocument expects that to come back as 02:00 UTC, the same instant.
QJsonObject documentObject(const QJsonArray& entries = {entryObject()}) {
    return QJsonObject{{QStringLiteral("version"), 2},
                       {QStringLiteral("updated_at"), QStringLiteral("2024-05-02T10:00:00+08:00")},
                       {QStringLiteral("entries"), entries}};
}

// Compact output keeps the bytes fixed, so the decoder sees exactly what the row built.
QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reports whether decode accepted the bytes; any rejection gives false, but a rejection of a kind
// other than invalidFeed is also logged as a warning, so an unexpected error kind shows in the
// output even when the row's expectation still holds.
bool accepted(const QByteArray& document) {
    try {
        OddlarkValidator::decode(document);
        return true;
    } catch (const OddlarkError& error) {
        if (error.kind != OddlarkError::Kind::invalidFeed)
            qWarning("unexpected error %s", qPrintable(error.diagnosticCode()));
        return false;
    }
}

// Builds an in-memory entry with a fixed UTC publish time, for the tests that call validate
// without going through JSON.
OddlarkEntry entryWith(const QString& id, const QString& title, const QUrl& url) {
    return OddlarkEntry{id, title, url, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)};
}

} // namespace

class OddlarkValidatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Unknown keys at both document and entry level must be ignored rather than rejected, and
    // decode followed by validate must hand back the same feed.
    void decodesAValidDocument() {
        QJsonObject document = documentObject({entryObject(), entryObject(QStringLiteral("2"))});
        document.insert(QStringLiteral("extra"), QStringLiteral("ignored"));
        QJsonArray entries = document.value(QStringLiteral("entries")).toArray();
        QJsonObject first = entries.at(0).toObject();
        // The numeric "image" key is unknown to the entry format; decoding must still succeed.
        first.insert(QStringLiteral("image"), 3);
        // QJsonArray and QJsonObject hand out copies, so the changed entry and then the changed
        // array must be written back for the edit to reach the document.
        entries.replace(0, first);
        document.insert(QStringLiteral("entries"), entries);

        const OddlarkFeed feed = OddlarkValidator::decode(bytes(document));
        QCOMPARE(feed.version, 2);
        // 10:00 at +08:00 is 02:00 UTC; comparing with a UTC QDateTime checks that the offset was
        // applied, not dropped.
        QCOMPARE(feed.updatedAt, QDateTime(QDate(2024, 5, 2), QTime(2, 0), Qt::UTC));
        QCOMPARE(feed.entries.size(), 2);
        QCOMPARE(feed.entries.at(0).id, QStringLiteral("first-note"));
        QCOMPARE(feed.entries.at(0).title, QStringLiteral("新功能上線"));
        QCOMPARE(feed.entries.at(0).url, QUrl(QStringLiteral("https://zorvik.example/notes/1")));
        QCOMPARE(feed.entries.at(0).publishedAt, QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
        QCOMPARE(feed.entries.at(1).id, QStringLiteral("2"));
        // validate returns the feed it accepted, so equality with the decoded feed shows it
        // neither reorders nor edits entries.
        QCOMPARE(OddlarkValidator::validate(feed), feed);
    }

    // Each row is a raw document and whether decode accepts it; the helpers take the object by
    // value, so base is left intact for the next row.
    void documents_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("valid");
        const auto without = [](QJsonObject object, const QString& key) {
            object.remove(key);
            return object;
        };
        const auto with = [](QJsonObject object, const QString& key, const QJsonValue& value) {
            object.insert(key, value);
            return object;
        };
        const QJsonObject base = documentObject();
        // An empty entries array is accepted; with the two-entry and three-entry rows this pins
        // the entry count to at most two.
        QTest::newRow("no entries") << bytes(documentObject({})) << true;
        QTest::newRow("two entries") << bytes(
                                            documentObject({entryObject(), entryObject(QStringLiteral("b"))}))
                                     << true;
        QTest::newRow("three entries")
            << bytes(documentObject(
                   {entryObject(), entryObject(QStringLiteral("b")), entryObject(QStringLiteral("c"))}))
            << false;
        QTest::newRow("version 1") << bytes(with(base, QStringLiteral("version"), 1)) << false;
        QTest::newRow("version 3") << bytes(with(base, QStringLiteral("version"), 3)) << false;
        // Raw text puts 2.0 on the wire as written; it is accepted as version 2 while 2.5 is
        // refused, so a fractional version is not rounded to a whole one.
        QTest::newRow("version 2.0")
            << QByteArray(R"({"version":2.0,"updated_at":"2024-05-02T10:00:00Z","entries":[]})") << true;
        QTest::newRow("version 2.5")
            << QByteArray(R"({"version":2.5,"updated_at":"2024-05-02T10:00:00Z","entries":[]})") << false;
        // A numeric string and null are both refused: the version must be a JSON number.
        QTest::newRow("version as text")
            << bytes(with(base, QStringLiteral("version"), QStringLiteral("2"))) << false;
        QTest::newRow("version null")
            << bytes(with(base, QStringLiteral("version"), QJsonValue::Null)) << false;
        QTest::newRow("no updated_at") << bytes(without(base, QStringLiteral("updated_at"))) << false;
        QTest::newRow("no entries key") << bytes(without(base, QStringLiteral("entries"))) << false;
        QTest::newRow("entries not an array")
            << bytes(with(base, QStringLiteral("entries"), QJsonObject())) << false;
        // The entries array holds a string where an object is required.
        QTest::newRow("entry not an object") << bytes(documentObject({QStringLiteral("x")})) << false;
        QTest::newRow("entry without url")
            << bytes(documentObject({without(entryObject(), QStringLiteral("url"))})) << false;
        QTest::newRow("entry without published_at")
            << bytes(documentObject({without(entryObject(), QStringLiteral("published_at"))})) << false;
        QTest::newRow("title null") << bytes(documentObject(
                                           {with(entryObject(), QStringLiteral("title"), QJsonValue::Null)}))
                                    << false;
        QTest::newRow("id a number") << bytes(documentObject({with(entryObject(), QStringLiteral("id"), 7)}))
                                     << false;
        // The space in the host keeps the URL from parsing, so the entry is refused although its
        // other fields are valid.
        QTest::newRow("url that does not parse")
            << bytes(documentObject({entryObject(QStringLiteral("a"), QStringLiteral("t"),
                                                 QStringLiteral("https://exa mple.com/"))}))
            << false;
        // Two default entries share the id "first-note"; a duplicate id rejects the whole
        // document.
        QTest::newRow("duplicate ids") << bytes(documentObject({entryObject(), entryObject()})) << false;
        // Truncated JSON, a top-level array and empty input must all be refused; accepted() would
        // log a warning if any were refused with a kind other than invalidFeed.
        QTest::newRow("malformed JSON") << QByteArray("{\"version\":2,") << false;
        QTest::newRow("an array") << QByteArray("[]") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void documents() {
        QFETCH(QByteArray, document);
        QTEST(accepted(document), "valid");
    }

    // Each row is a timestamp and the UTC instant it denotes; a default, invalid QDateTime marks
    // text that must be refused.
    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        const QDateTime none;
        // 2024 is a leap year, so Feb 29 at 23:59:59 is valid; the 2023 row below is not.
        QTest::newRow("Z") << QStringLiteral("2024-02-29T23:59:59Z")
                           << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
        // 08:00 at +08:00 is midnight UTC on the same day.
        QTest::newRow("positive offset") << QStringLiteral("2024-01-01T08:00:00+08:00")
                                         << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // 20:30 at -03:30 is 24:00 on Dec 31 UTC, that is midnight on Jan 1, so the offset carries
        // across the year boundary.
        QTest::newRow("negative offset") << QStringLiteral("2023-12-31T20:30:00-03:30")
                                         << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // The accepted form is strict: whole seconds only, a 'T' separator, a zone given as Z or
        // ±hh:mm with a colon, and nothing after it.
        QTest::newRow("fractional seconds") << QStringLiteral("2024-01-01T00:00:00.5Z") << none;
        QTest::newRow("no zone") << QStringLiteral("2024-01-01T00:00:00") << none;
        QTest::newRow("no seconds") << QStringLiteral("2024-01-01T00:00Z") << none;
        QTest::newRow("date only") << QStringLiteral("2024-01-01") << none;
        QTest::newRow("space instead of T") << QStringLiteral("2024-01-01 00:00:00Z") << none;
        QTest::newRow("offset without colon") << QStringLiteral("2024-01-01T00:00:00+0800") << none;
        // Calendar and clock ranges are checked, not just the shape: no Feb 29 in 2023, no hour
        // 24, no offset minute 60.
        QTest::newRow("not a leap year") << QStringLiteral("2023-02-29T00:00:00Z") << none;
        QTest::newRow("hour 24") << QStringLiteral("2024-01-01T24:00:00Z") << none;
        QTest::newRow("offset minutes 60") << QStringLiteral("2024-01-01T00:00:00+01:60") << none;
        QTest::newRow("trailing text") << QStringLiteral("2024-01-01T00:00:00Z ") << none;
        // Fullwidth digits look like 2024 but are not ASCII digits, so the text is refused.
        QTest::newRow("non-ASCII digits") << QStringLiteral("２０２４-01-01T00:00:00Z") << none;
    }
    // Checks parseDateTime directly, then the same text as updated_at, so the parser and the
    // decoder must agree row by row.
    void dates() {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const std::optional<QDateTime> parsed = OddlarkValidator::parseDateTime(text);
        // A value must come back exactly when the row expects an instant.
        QCOMPARE(parsed.has_value(), utc.isValid());
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());

        QJsonObject document = documentObject();
        document.insert(QStringLiteral("updated_at"), text);
        QCOMPARE(accepted(bytes(document)), utc.isValid());
    }

    // Rows cover the id, title and URL limits; each row is checked through validate and again on
    // the wire.
    void entries_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("valid");
        const QString title = QStringLiteral("Title");
        const QUrl url(QStringLiteral("https://zorvik.example/a?b=c#d"));
        // Ids may be at most 64 characters; all are ASCII here, so bytes and characters coincide.
        QTest::newRow("id of 64 bytes") << QString(64, QLatin1Char('a')) << title << url << true;
        QTest::newRow("id of 65 bytes") << QString(65, QLatin1Char('a')) << title << url << false;
        QTest::newRow("empty id") << QString() << title << url << false;
        // A leading hyphen is refused but a trailing one allowed; with the rows that follow, ids
        // are lower-case ASCII letters, digits and hyphens only.
        QTest::newRow("id starting with a hyphen") << QStringLiteral("-a") << title << url << false;
        QTest::newRow("id ending with a hyphen") << QStringLiteral("a-") << title << url << true;
        QTest::newRow("digits and hyphens") << QStringLiteral("2024-05-01") << title << url << true;
        QTest::newRow("upper case") << QStringLiteral("Note") << title << url << false;
        QTest::newRow("underscore") << QStringLiteral("a_b") << title << url << false;
        QTest::newRow("dot") << QStringLiteral("a.b") << title << url << false;
        QTest::newRow("space") << QStringLiteral("a b") << title << url << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("café") << title << url << false;
        // A title made only of whitespace is refused, including U+3000 ideographic spaces, so
        // blankness is judged on Unicode whitespace, not just ASCII.
        QTest::newRow("blank title") << QStringLiteral("a") << QStringLiteral(" \n\t\r ") << url << false;
        QTest::newRow("ideographic spaces")
            << QStringLiteral("a") << QStringLiteral("\u3000\u3000") << url << false;
        QTest::newRow("empty title") << QStringLiteral("a") << QString() << url << false;
        // The title limit is 96 characters: 96 CJK ideographs pass, 97 fail.
        QTest::newRow("96 Chinese characters")
            << QStringLiteral("a") << QString(96, QChar(0x4E2D)) << url << true;
        QTest::newRow("97 Chinese characters")
            << QStringLiteral("a") << QString(97, QChar(0x4E2D)) << url << false;
        // Leading spaces count toward the limit: 2 + 94 = 96 passes, 2 + 95 = 97 fails, so the
        // title is not trimmed before counting.
        QTest::newRow("96 with spaces counted")
            << QStringLiteral("a") << QStringLiteral("  ") + QString(94, QLatin1Char('x')) << url << true;
        QTest::newRow("97 with spaces counted")
            << QStringLiteral("a") << QStringLiteral("  ") + QString(95, QLatin1Char('x')) << url << false;
        // Each flag is two code points (four UTF-16 units) but one character.
        QString flags;
        for (int i = 0; i < 96; ++i)
            flags += QStringLiteral("🇹🇼");
        // 96 flags are 384 UTF-16 units and 192 code points yet pass, so the length is counted in
        // user-perceived characters.
        QTest::newRow("96 flags") << QStringLiteral("a") << flags << url << true;
        QTest::newRow("97 flags") << QStringLiteral("a") << flags + QStringLiteral("🇹🇼") << url << false;
        QString accented;
        // Each "e" plus combining acute accent is two code points forming one character; 96 of
        // them, 192 code points, stay within the limit.
        for (int i = 0; i < 96; ++i)
            accented += QStringLiteral("e\u0301");
        QTest::newRow("96 combining sequences") << QStringLiteral("a") << accented << url << true;
        // Only https links pass, and the upper-case row shows the scheme is matched without regard
        // to case.
        QTest::newRow("http") << QStringLiteral("a") << title
                              << QUrl(QStringLiteral("http://zorvik.example/")) << false;
        QTest::newRow("HTTPS upper case")
            << QStringLiteral("a") << title << QUrl(QStringLiteral("HTTPS://zorvik.example/")) << true;
        // Links must be absolute with a host and carry no user info; a password with an empty user
        // name is refused as well.
        QTest::newRow("no host") << QStringLiteral("a") << title << QUrl(QStringLiteral("https:///path"))
                                 << false;
        QTest::newRow("relative") << QStringLiteral("a") << title << QUrl(QStringLiteral("/notes/1"))
                                  << false;
        QTest::newRow("user name") << QStringLiteral("a") << title
                                   << QUrl(QStringLiteral("https://me@zorvik.example/")) << false;
        QTest::newRow("password") << QStringLiteral("a") << title
                                  << QUrl(QStringLiteral("https://:secret@zorvik.example/")) << false;
        QTest::newRow("javascript") << QStringLiteral("a") << title
                                    << QUrl(QStringLiteral("javascript:alert(1)")) << false;
    }
    // Runs each row through validate on a built feed, then encodes the same entry to JSON and
    // decodes it.
    void entries() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QUrl, url);
        QFETCH(bool, valid);
        // A one-entry version-2 feed in which only the entry changes from row to row.
        const OddlarkFeed feed{
            2, QDateTime(QDate(2024, 5, 2), QTime(), Qt::UTC), {entryWith(id, title, url)}};
        bool passed = true;
        try {
            // If validate throws, the comparison never runs and the catch records the rejection
            // instead.
            QCOMPARE(OddlarkValidator::validate(feed), feed);
        } catch (const OddlarkError& error) {
            // Any rejection by validate must be of kind invalidFeed and nothing else.
            QCOMPARE(error, OddlarkError(OddlarkError::Kind::invalidFeed));
            passed = false;
        }
        QCOMPARE(passed, valid);
        // The same entry on the wire.
        QCOMPARE(accepted(bytes(documentObject({entryObject(id, title, url.toString())}))), valid);
    }

    // validate leaves the feed exactly as given: the padded title is not trimmed and entries stay
    // in their order, "b" before "a".
    void validationKeepsTheFeedAsItIs() {
        const OddlarkFeed feed{2,
                               QDateTime(QDate(2024, 5, 2), QTime(), Qt::UTC),
                               {entryWith(QStringLiteral("b"), QStringLiteral("  padded  "),
                                          QUrl(QStringLiteral("https://x.example"))),
                                entryWith(QStringLiteral("a"), QStringLiteral("second"),
                                          QUrl(QStringLiteral("https://y.example")))}};
        QCOMPARE(OddlarkValidator::validate(feed), feed);
        // A copy that differs only in version; version 1 is refused by validate as it is by
        // decode.
        OddlarkFeed wrongVersion = feed;
        wrongVersion.version = 1;
        QVERIFY_THROWS_EXCEPTION(OddlarkError, OddlarkValidator::validate(wrongVersion));
    }

    // diagnosticCode maps each kind to a snake_case text; network errors append their numeric
    // code.
    void diagnosticCodes_data() {
        QTest::addColumn<OddlarkError>("error");
        QTest::addColumn<QString>("code");
        using K = OddlarkError::Kind;
        // The sign is kept: -1001 gives "network_-1001".
        QTest::newRow("network") << OddlarkError::network(-1001) << QStringLiteral("network_-1001");
        QTest::newRow("network, positive") << OddlarkError::network(4) << QStringLiteral("network_4");
        QTest::newRow("invalid feed") << OddlarkError(K::invalidFeed) << QStringLiteral("invalid_feed");
        QTest::newRow("invalid response")
            << OddlarkError(K::invalidResponse) << QStringLiteral("invalid_response");
        QTest::newRow("too large") << OddlarkError(K::responseTooLarge)
                                   << QStringLiteral("response_too_large");
        QTest::newRow("request failed") << OddlarkError(K::requestFailed) << QStringLiteral("request_failed");
    }
    void diagnosticCodes() {
        QFETCH(OddlarkError, error);
        QTEST(error.diagnosticCode(), "code");
    }

    // Equality compares the kind and, for network errors, the code as well.
    void errorsCompareByKindAndNetworkCode() {
        QCOMPARE(OddlarkError::network(1), OddlarkError::network(1));
        QVERIFY(!(OddlarkError::network(1) == OddlarkError::network(2)));
        QVERIFY(!(OddlarkError(OddlarkError::Kind::invalidFeed) ==
                  OddlarkError(OddlarkError::Kind::requestFailed)));
    }
};

// Registers OddlarkError with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(zorvik::OddlarkError)

QTEST_GUILESS_MAIN(OddlarkValidatorTest)
#include "tst_OddlarkValidator.moc"
