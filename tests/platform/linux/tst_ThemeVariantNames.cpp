// SPDX-License-Identifier: GPL-3.0-or-later
// The naming rule behind light and dark on the desktops that switch by theme or color scheme name,
// on names that real themes use: which names are dark, which light name a dark one goes back to, and
// which installed theme is the variant of another.

#include "platform/linux/ThemeVariantNames.h"

#include <QTest>

using namespace zorvik;

namespace {

// Every pairing row looks names up in this list; it holds Darker variants and both Qogir and
// Qogir-light, so the lookup has to skip the Darker ones and choose between two light candidates.
const QStringList installed{
    "Adwaita",
    "Adwaita-dark",
    "Mint-Y",
    "Mint-Y-Dark",
    "Mint-Y-Darker",
    "Mint-Y-Aqua",
    "Mint-Y-Dark-Aqua",
    "Materia",
    "Materia-compact",
    "Materia-dark",
    "Materia-dark-compact",
    "Qogir",
    "Qogir-light",
    "Qogir-dark",
    "Arc",
    "Arc-Darker",
    "Arc-Dark",
    "Orchis-Light",
    "Orchis-Dark",
    "BreezeLight",
    "BreezeDark",
    "HighContrast",
    "HighContrastInverse",
    "Menta",
    "BlackMATE",
    "Yaru-blue",
    "Yaru-blue-dark",
};

} // namespace

// The data rows are the specification here: each expected value must come from the naming rule,
// not from a table of themes.
class TestThemeVariantNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a name, whether isDark must call it dark, and the exact ordered list
    // lightNamesFor must return. An empty list means no light name can be derived. For
    // "Mint-Y-Dark-Aqua" the dark word is dropped with the accent after it kept, giving
    // "Mint-Y-Aqua", and then replaced by Light, giving "Mint-Y-Light-Aqua".
    void classifiesNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("lightNames");
        QTest::newRow("Adwaita-dark") << "Adwaita-dark" << true << QStringList{"Adwaita", "Adwaita-light"};
        // A GTK ":dark" suffix yields only the name before the colon, with no "-light" form.
        QTest::newRow("GTK variant") << "Adwaita:dark" << true << QStringList{"Adwaita"};
        QTest::newRow("dark in the middle")
            << "Mint-Y-Dark-Aqua" << true << QStringList{"Mint-Y-Aqua", "Mint-Y-Light-Aqua"};
        QTest::newRow("dark then a size")
            << "Materia-dark-compact" << true << QStringList{"Materia-compact", "Materia-light-compact"};
        QTest::newRow("accent then dark")
            << "Yaru-blue-dark" << true << QStringList{"Yaru-blue", "Yaru-blue-light"};
        QTest::newRow("CamelCase") << "BreezeDark" << true << QStringList{"Breeze", "BreezeLight"};
        // The inserted word follows the case of the word it replaces, so "FLAT-DARK" gives
        // "FLAT-LIGHT" rather than "FLAT-Light".
        QTest::newRow("capitals") << "FLAT-DARK" << true << QStringList{"FLAT", "FLAT-LIGHT"};
        // These names carry no dark word, so they must be known as dark one by one. Only
        // HighContrastInverse has a light partner.
        QTest::newRow("known inverse") << "HighContrastInverse" << true << QStringList{"HighContrast"};
        QTest::newRow("known, no partner") << "BlackMATE" << true << QStringList{};
        // Darker variants only darken title bars and panels.
        QTest::newRow("Darker") << "Arc-Darker" << false << QStringList{};
        // Darker stays non-dark even with an accent after it, so matching cannot stop at a "Dark"
        // prefix.
        QTest::newRow("Mint Darker") << "Mint-Y-Darker-Aqua" << false << QStringList{};
        // Dark has to stand as its own word, whether split by a dash or begun with a capital; a
        // word that merely starts with it does not count.
        QTest::newRow("word inside a word") << "Darkroom" << false << QStringList{};
        // A lower-case "dark" glued to the end is not a CamelCase boundary, so this name is light.
        QTest::newRow("lower-case CamelCase") << "Nightdark" << false << QStringList{};
        QTest::newRow("light") << "Adwaita" << false << QStringList{};
        QTest::newRow("MATE default") << "Menta" << false << QStringList{};
        QTest::newRow("BreezeLight") << "BreezeLight" << false << QStringList{};
    }

    // Both functions run on the same row. Any name that is not dark, Darker ones included, must
    // also yield an empty list of light names.
    void classifiesNames() {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(QStringList, lightNames);
        QCOMPARE(themevariants::isDark(name), dark);
        QCOMPARE(themevariants::lightNamesFor(name), lightNames);
    }

    // Light to dark, and back again, among the same installed themes.
    void pairsInstalledVariants_data() {
        // The light theme the user has, the dark variant expected among the installed themes, and
        // the light theme expected when going back from that dark one.
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("darkVariant"); // "" for none
        QTest::addColumn<QString>("back");
        QTest::newRow("Adwaita") << "Adwaita"
                                 << "Adwaita-dark"
                                 << "Adwaita";
        QTest::newRow("Mint-Y, not Darker") << "Mint-Y"
                                            << "Mint-Y-Dark"
                                            << "Mint-Y";
        QTest::newRow("Mint-Y with a color") << "Mint-Y-Aqua"
                                             << "Mint-Y-Dark-Aqua"
                                             << "Mint-Y-Aqua";
        QTest::newRow("Materia compact") << "Materia-compact"
                                         << "Materia-dark-compact"
                                         << "Materia-compact";
        QTest::newRow("Materia") << "Materia"
                                 << "Materia-dark"
                                 << "Materia";
        // Both Qogir and Qogir-light are installed: without memory, the plainer name wins.
        QTest::newRow("light to dark") << "Qogir-light"
                                       << "Qogir-dark"
                                       << "Qogir";
        // Qogir and Qogir-light both lead to Qogir-dark, and both come back as plain Qogir, so the
        // round trip does not always return its start.
        QTest::newRow("plain to dark") << "Qogir"
                                       << "Qogir-dark"
                                       << "Qogir";
        QTest::newRow("Arc, not Darker") << "Arc"
                                         << "Arc-Dark"
                                         << "Arc";
        // With no plain "Orchis" installed, the way back lands on the -Light name itself.
        QTest::newRow("Orchis") << "Orchis-Light"
                                << "Orchis-Dark"
                                << "Orchis-Light";
        QTest::newRow("Breeze") << "BreezeLight"
                                << "BreezeDark"
                                << "BreezeLight";
        QTest::newRow("high contrast") << "HighContrast"
                                       << "HighContrastInverse"
                                       << "HighContrast";
        QTest::newRow("Yaru accent") << "Yaru-blue"
                                     << "Yaru-blue-dark"
                                     << "Yaru-blue";
        // With no dark variant, the second lookup runs on an empty name and must also find
        // nothing.
        QTest::newRow("no variant") << "Menta"
                                    << ""
                                    << "";
        QTest::newRow("mixed theme has none") << "Arc-Darker"
                                              << ""
                                              << "";
    }

    // value_or(QString()) turns an empty optional into "", so a missing variant compares equal to
    // the "" columns. The dark result feeds the second call, which makes each row a round trip.
    void pairsInstalledVariants() {
        QFETCH(QString, light);
        QFETCH(QString, darkVariant);
        QFETCH(QString, back);
        QCOMPARE(themevariants::darkVariantAmong(light, installed).value_or(QString()), darkVariant);
        QCOMPARE(themevariants::lightVariantAmong(darkVariant, installed).value_or(QString()), back);
    }

    // The same dark name can map to different light themes depending on what is installed. Only a
    // name present in the given list may be returned.
    void findsTheInstalledLightTheme_data() {
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QStringList>("installedThemes");
        QTest::addColumn<QString>("light"); // "" for none
        QTest::newRow("plain name first") << "Qogir-dark" << installed << "Qogir";
        // With only Qogir-light installed, the -light name is taken because no plain name exists.
        QTest::newRow("light name when no plain one")
            << "Qogir-dark" << QStringList{"Qogir-light", "Qogir-dark"} << "Qogir-light";
        // BreezeClassic is installed but is not a light name derived from BreezeDark, so
        // BreezeLight is picked.
        QTest::newRow("Breeze on Plasma 5.22+")
            << "BreezeDark" << QStringList{"BreezeClassic", "BreezeLight", "BreezeDark"} << "BreezeLight";
        // The light name can be derived but is not installed, so the result is empty.
        QTest::newRow("not installed") << "Adwaita-dark" << QStringList{"Adwaita-dark"} << "";
        QTest::newRow("no partner") << "BlackMATE" << installed << "";
    }

    void findsTheInstalledLightTheme() {
        QFETCH(QString, dark);
        QFETCH(QStringList, installedThemes);
        QFETCH(QString, light);
        QCOMPARE(themevariants::lightVariantAmong(dark, installedThemes).value_or(QString()), light);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestThemeVariantNames)
#include "tst_ThemeVariantNames.moc"
