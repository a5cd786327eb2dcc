// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QCoreApplication;

namespace zorvik {

// The language of everything Zorvik shows: the panel, the tray, the alerts and the command line.
// The sources are written in Traditional Chinese; English is a translation.
enum class InterfaceLanguage { traditionalChinese, english };

// The desktop's language decides: a Chinese one (zh_*) and the plain C or POSIX locale get the
// Traditional Chinese texts, every other language gets English. LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG are read as Qt reads them for QLocale::system(); LANGUAGE counts only when the locale is
// not C, as gettext does it.
InterfaceLanguage interfaceLanguage(const QLocale& locale = QLocale::system());

// Installs the English translation on `app` when the desktop's language asks for it; false when
// that translation could not be loaded (the texts stay Chinese). Call before any text is made.
bool installInterfaceLanguage(QCoreApplication& app, InterfaceLanguage language = interfaceLanguage());

} // namespace zorvik
