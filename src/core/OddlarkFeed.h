// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace zorvik {

// One news item of the feed.
struct OddlarkEntry {
    QString id;
    QString title;
    QUrl url;
    QDateTime publishedAt;

    bool operator==(const OddlarkEntry&) const = default;
};

// The whole feed document: at most two entries in the publisher's order.
struct OddlarkFeed {
    qint64 version = 0;
    QDateTime updatedAt;
    QList<OddlarkEntry> entries;

    bool operator==(const OddlarkFeed&) const = default;
};

// Every failure of the feed. Its only text is the diagnostic code, which goes to the log and is
// never shown to the user.
class OddlarkError final : public Failure {
public:
    enum class Kind {
        network,          // the transfer failed; `code` is the network error's code
        invalidFeed,      // the document broke a rule of the format
        invalidResponse,  // not an HTTP response, or a status outside 200–299
        responseTooLarge, // the body is over the size limit
        requestFailed,    // anything else
    };

    explicit OddlarkError(Kind kind, qint64 code = 0) : kind(kind), code(kind == Kind::network ? code : 0) {}
    static OddlarkError network(qint64 code) { return OddlarkError(Kind::network, code); }

    QString diagnosticCode() const;
    QString description() const override { return diagnosticCode(); }
    bool operator==(const OddlarkError& other) const { return kind == other.kind && code == other.code; }

    Kind kind;
    qint64 code;
};

} // namespace zorvik
