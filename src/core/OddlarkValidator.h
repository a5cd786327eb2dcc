// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OddlarkFeed.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

#include <optional>

namespace zorvik {

// The one gate between untrusted bytes and the feed's types: every downloaded document and every
// cached feed passes through it, so the rest of the feed code can rely on its rules.
class OddlarkValidator {
public:
    static constexpr qint64 supportedVersion = 2;
    static constexpr qsizetype maximumEntries = 2;
    static constexpr qsizetype maximumIdBytes = 64;
    static constexpr qsizetype maximumTitleCharacters = 96;

    // Parses the document and validates it; throws OddlarkError(invalidFeed) on any failure.
    static OddlarkFeed decode(const QByteArray& document);
    // Returns the feed unchanged when it obeys every rule; throws OddlarkError(invalidFeed).
    static const OddlarkFeed& validate(const OddlarkFeed& feed);
    // An absolute https URL with a host and without user name or password.
    static bool isSafeURL(const QUrl& url);
    // An internet date-time: full date, "T", time with whole seconds, "Z" or a ±HH:MM offset.
    static std::optional<QDateTime> parseDateTime(const QString& text);
    // User-perceived characters (grapheme clusters).
    static qsizetype characterCount(const QString& text);
};

} // namespace zorvik
