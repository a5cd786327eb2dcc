// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PlainWords.h"

#include <QCoreApplication>

#include <algorithm>

namespace zorvik {

namespace {

QString say(const char* text) {
    return QCoreApplication::translate("PlainWords", text);
}

const char* const notDone = QT_TRANSLATE_NOOP("PlainWords", "未能完成");
const char* const seeLog = QT_TRANSLATE_NOOP("PlainWords", "（詳見系統記錄）");
const char* const nothingLeft = QT_TRANSLATE_NOOP("PlainWords", "操作沒有完成。");
const char* const labelEnd = QT_TRANSLATE_NOOP("PlainWords", "：");

// Whether the user's sentences are written in Latin letters (as in the English translation): then an
// English word belongs to the sentence, and only names with dots, digits or slashes are codes.
bool latinSentences() {
    //: The ISO 15924 code of the script the interface's sentences are written in: "Hani" for
    //: Chinese, "Latn" for a language written in Latin letters such as English.
    return QCoreApplication::translate("PlainWords", "Hani") == QLatin1String("Latn");
}

// The system's reasons a user can act on, as strerror gives them, in the user's words.
struct Cause {
    QLatin1StringView system;
    const char* words;
};
constexpr Cause causes[] = {
    {QLatin1StringView("No space left on device"),
     QT_TRANSLATE_NOOP("PlainWords", "磁碟空間不足，請清出一些空間後再試一次")},
    {QLatin1StringView("Disk quota exceeded"),
     QT_TRANSLATE_NOOP("PlainWords", "磁碟配額已用完，請清出一些空間後再試一次")},
    {QLatin1StringView("Read-only file system"),
     QT_TRANSLATE_NOOP("PlainWords", "磁碟目前只能讀取，無法寫入")},
    {QLatin1StringView("Permission denied"),
     QT_TRANSLATE_NOOP("PlainWords", "沒有存取權限，請檢查 Zorvik 資料夾的權限")},
    {QLatin1StringView("Operation not permitted"),
     QT_TRANSLATE_NOOP("PlainWords", "沒有存取權限，請檢查 Zorvik 資料夾的權限")},
    {QLatin1StringView("Input/output error"), QT_TRANSLATE_NOOP("PlainWords", "磁碟讀寫發生錯誤")},
    {QLatin1StringView("Is a directory"),
     QT_TRANSLATE_NOOP("PlainWords", "那裡是資料夾，不是 Zorvik 的檔案，請自行檢查")},
    {QLatin1StringView("not a regular file"),
     QT_TRANSLATE_NOOP("PlainWords", "那裡不是一般檔案，Zorvik 沒有打開它，請自行檢查")},
};

QString causeIn(QStringView technical) {
    for (const Cause& cause : causes) {
        if (technical.contains(cause.system))
            return say(cause.words);
    }
    return {};
}

bool isLatinLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A Latin word in a sentence is a code for the log when it looks like one: a dotted or slashed name,
// a word with digits, a lower-case program or service name (logind, xfconf), or the start of an
// English phrase or of a name and a number ("Change appearance", "IOKit 3"). A single capitalised
// word among Chinese ones (App, GNOME, Bluetooth) and Zorvik's own name belong to the sentence.
bool isCode(QStringView word, QStringView after, bool latin) {
    if (word == u"Zorvik" || word.size() < 2)
        return false;
    if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || c == u'.' || c == u'_'; }))
        return true;
    if (latin)
        return false;
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return !c.isUpper(); }))
        return true;
    const QStringView next = after.trimmed();
    return after.size() > next.size() && !next.isEmpty() &&
           (isLatinLetter(next.front()) || next.front().isDigit());
}

// Where the technical part of a line starts, or -1. Zorvik's own name, the system's names and a
// single Latin letter (a key or a drive) belong to the sentence.
qsizetype technicalStartIn(const QString& line, const QStringList& ownNames, bool latin) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (i == 0 || !isLatinLetter(line.at(i - 1))) {
            const QStringView rest = QStringView(line).mid(i);
            const auto own = std::find_if(ownNames.begin(), ownNames.end(),
                                          [&](const QString& name) { return rest.startsWith(name); });
            if (own != ownNames.end()) {
                i += own->size() - 1;
                continue;
            }
        }
        // "light/dark" in a Latin sentence is two words; a path starts after a space.
        if (c == u'/' && i + 1 < line.size() &&
            (line.at(i + 1).isLetterOrNumber() || line.at(i + 1) == u'.') &&
            !(latin && i > 0 && line.at(i - 1).isLetterOrNumber()))
            return i;
        if (!isLatinLetter(c) || (i > 0 && isLatinLetter(line.at(i - 1))))
            continue;
        qsizetype end = i;
        // A name runs on through digits and the joiners of D-Bus names and file names.
        while (end < line.size() && (isLatinLetter(line.at(end)) || line.at(end).isDigit() ||
                                     QStringView(u"-._").contains(line.at(end))))
            ++end;
        while (end > i + 1 && QStringView(u"-._").contains(line.at(end - 1)))
            --end;
        const QStringView word = QStringView(line).mid(i, end - i);
        if (isCode(word, QStringView(line).mid(end), latin))
            return i;
        i = end - 1;
    }
    return -1;
}

qsizetype technicalStart(const QString& line, const QStringList& ownNames, bool latin) {
    const qsizetype start = technicalStartIn(line, ownNames, latin);
    if (!latin)
        return start;
    // In a Latin sentence the codes stand in brackets after it ("… failed (IOKit 5)"): a bracket
    // that holds a code, a number or a path goes with them.
    for (qsizetype open = 0; open < line.size() && (start < 0 || open < start); ++open) {
        if (line.at(open) != u'(' && line.at(open) != u'（')
            continue;
        qsizetype close = open + 1;
        while (close < line.size() && line.at(close) != u')' && line.at(close) != u'）')
            ++close;
        const QStringView inside = QStringView(line).mid(open + 1, close - open - 1);
        if ((start >= 0 && start < close) ||
            std::any_of(inside.begin(), inside.end(), [](QChar c) { return c.isDigit() || c == u'/'; }))
            return open;
    }
    return start;
}

bool isLeadOut(QChar c) {
    return c.isSpace() || QStringView(u"：:（(，,、；;-—").contains(c);
}

} // namespace

PlainWords plainWords(const QString& detail, const QStringList& ownNames) {
    PlainWords result;
    QStringList shown;
    const bool latin = latinSentences();
    for (const QString& line : detail.split(QLatin1Char('\n'))) {
        const qsizetype cut = technicalStart(line, ownNames, latin);
        if (cut < 0) {
            if (!line.trimmed().isEmpty())
                shown << line;
            continue;
        }
        result.shortened = true;
        QString kept = line.left(cut);
        const bool labelOnly = kept.endsWith(u'：') || kept.endsWith(u':') || kept.trimmed().endsWith(u':');
        while (!kept.isEmpty() && isLeadOut(kept.back()))
            kept.chop(1);
        const QString cause = causeIn(QStringView(line).mid(cut));
        if (kept.isEmpty()) {
            if (!cause.isEmpty())
                shown << cause;
            continue;
        }
        if (!cause.isEmpty())
            shown << kept + say(labelEnd) + cause;
        else
            shown << (labelOnly ? kept + say(labelEnd) + say(notDone) : kept);
    }
    result.nothingLeft = shown.isEmpty() && result.shortened;
    if (result.nothingLeft)
        shown << say(nothingLeft);
    // On the last line, so that the banner grows by no more than the sentence.
    if (result.shortened)
        shown.last() += say(seeLog);
    result.text = shown.join(QLatin1Char('\n'));
    return result;
}

} // namespace zorvik
