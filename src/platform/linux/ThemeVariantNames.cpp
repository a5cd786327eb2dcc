// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThemeVariantNames.h"

#include <algorithm>
#include <utility>

namespace zorvik::themevariants {

namespace {

// Dark themes whose names carry no dark word, with their light partner ("" for none).
const std::pair<const char*, const char*> knownDarkThemes[] = {
    {"HighContrastInverse", "HighContrast"},
    {"ContrastHighInverse", "ContrastHigh"},
    {"ContrastHighLargePrintInverse", "ContrastHighLargePrint"},
    {"BlackMATE", ""},
};

const QString separators = QStringLiteral("-_ .:");

bool isSeparator(QChar c) {
    return separators.contains(c);
}

// Where the word "dark" stands on its own in `name`: between separators or the ends, or as a
// capitalised word of a CamelCase name ("BreezeDark", "DarkBlue"). -1 when nowhere.
qsizetype darkWord(const QString& name) {
    constexpr qsizetype length = 4;
    for (qsizetype at = name.indexOf(QLatin1String("dark"), 0, Qt::CaseInsensitive); at >= 0;
         at = name.indexOf(QLatin1String("dark"), at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + length;
        const bool capitalised = name.at(at).isUpper();
        const bool startsWord = at == 0 || isSeparator(name.at(at - 1)) ||
                                (capitalised && name.at(at - 1).isLower()) ||
                                (capitalised && name.at(at - 1).isDigit());
        const bool endsWord = end == name.size() || isSeparator(name.at(end)) ||
                              (name.at(end).isUpper() && name.at(end - 1).isLower());
        if (startsWord && endsWord)
            return at;
    }
    return -1;
}

const char* knownLightPartner(const QString& name, bool* known) {
    for (const auto& [dark, light] : knownDarkThemes) {
        if (name == QLatin1String(dark)) {
            *known = true;
            return light;
        }
    }
    *known = false;
    return nullptr;
}

// "dark" in the case of `word`: "Dark" → "Light", "DARK" → "LIGHT", "dark" → "light".
QString lightWordFor(const QString& word) {
    if (word == QLatin1String("DARK"))
        return QStringLiteral("LIGHT");
    return word.at(0).isUpper() ? QStringLiteral("Light") : QStringLiteral("light");
}

} // namespace

bool isDark(const QString& name) {
    bool known = false;
    knownLightPartner(name, &known);
    return known || darkWord(name) >= 0;
}

QStringList lightNamesFor(const QString& darkName) {
    bool known = false;
    if (const char* partner = knownLightPartner(darkName, &known); known)
        return *partner ? QStringList{QString::fromLatin1(partner)} : QStringList{};
    const qsizetype at = darkWord(darkName);
    if (at < 0)
        return {};
    constexpr qsizetype length = 4;
    const qsizetype end = at + length;
    // Without the word, and one separator next to it.
    QString stripped = darkName;
    if (at > 0 && isSeparator(darkName.at(at - 1)))
        stripped.remove(at - 1, length + 1);
    else if (end < darkName.size() && isSeparator(darkName.at(end)))
        stripped.remove(at, length + 1);
    else
        stripped.remove(at, length);
    QStringList names;
    if (!stripped.isEmpty())
        names << stripped;
    // GTK's "Name:dark" is a variant of one theme, not a name with a light twin.
    if (at == 0 || darkName.at(at - 1) != QLatin1Char(':')) {
        QString replaced = darkName;
        replaced.replace(at, length, lightWordFor(darkName.mid(at, length)));
        names << replaced;
    }
    return names;
}

std::optional<QString> darkVariantAmong(const QString& lightName, const QStringList& installed) {
    std::optional<QString> best;
    int bestRank = 0;
    for (const QString& candidate : installed) {
        if (candidate == lightName || !isDark(candidate))
            continue;
        const QStringList lights = lightNamesFor(candidate);
        const auto match = std::find(lights.begin(), lights.end(), lightName);
        if (match == lights.end())
            continue;
        const int rank = int(match - lights.begin());
        if (!best || rank < bestRank || (rank == bestRank && candidate.size() < best->size()) ||
            (rank == bestRank && candidate.size() == best->size() && candidate < *best)) {
            best = candidate;
            bestRank = rank;
        }
    }
    return best;
}

std::optional<QString> lightVariantAmong(const QString& darkName, const QStringList& installed) {
    for (const QString& name : lightNamesFor(darkName)) {
        if (installed.contains(name))
            return name;
    }
    return std::nullopt;
}

} // namespace zorvik::themevariants
