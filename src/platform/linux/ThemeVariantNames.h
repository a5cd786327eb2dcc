// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How themes and color schemes name their light and dark variants, for the desktops that switch
// between light and dark by theme name. The rule is deliberately narrow: a name is dark when it
// holds the word "dark" as a word of its own ("Adwaita-dark", "Mint-Y-Dark-Aqua",
// "Materia-dark-compact", "BreezeDark", GTK's variant form "Adwaita:dark") or is one of a few dark
// themes known by name ("HighContrastInverse", "BlackMATE"). "Darker" is no such word: "Arc-Darker"
// and "Mint-Y-Darker" only darken the title bars.
namespace zorvik::themevariants {

bool isDark(const QString& name);

// The names the light theme of a dark one may have, most likely first: the name without its dark
// word ("Mint-Y-Dark-Aqua" → "Mint-Y-Aqua"), then with "light" in its place ("Qogir-dark" →
// "Qogir-light"). Empty for a name that is not dark, or a dark theme without a light partner.
QStringList lightNamesFor(const QString& darkName);

// The dark variant of `lightName` among `installed`: a dark name whose light name is `lightName`.
// Where several qualify, the one that only adds the dark word wins, then the shortest.
std::optional<QString> darkVariantAmong(const QString& lightName, const QStringList& installed);

// The first of lightNamesFor(darkName) that is in `installed`.
std::optional<QString> lightVariantAmong(const QString& darkName, const QStringList& installed);

} // namespace zorvik::themevariants
