// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

namespace zorvik {

// A text kept in its source form (Traditional Chinese), as a constant that callers and tests compare,
// in the user's language. The constant is marked where it is defined (QT_TRANSLATE_NOOP with the same
// context), so that lupdate finds it.
inline QString translated(const char* context, const QString& source) {
    return QCoreApplication::translate(context, source.toUtf8().constData());
}

} // namespace zorvik
