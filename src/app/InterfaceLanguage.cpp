// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QTranslator>

namespace zorvik {

InterfaceLanguage interfaceLanguage(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return InterfaceLanguage::traditionalChinese;
    // The first language the user reads: LANGUAGE's first entry, else the locale's own.
    const QStringList languages = locale.uiLanguages();
    const QLocale first = languages.isEmpty() ? locale : QLocale(languages.first());
    if (first.language() == QLocale::Chinese || first.language() == QLocale::C)
        return InterfaceLanguage::traditionalChinese;
    return InterfaceLanguage::english;
}

bool installInterfaceLanguage(QCoreApplication& app, InterfaceLanguage language) {
    if (language == InterfaceLanguage::traditionalChinese)
        return true;
    // Made by lrelease from translations/zorvik_en.ts and embedded in the program.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/zorvik/translations/zorvik_en.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace zorvik
