// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace zorvik::WorkModesProductIdentity {

inline const QString bundleIdentifier = QStringLiteral("com.zorvik.workmodes");
inline const QString legacyBundleIdentifier = QStringLiteral("com.zorvik.macutility.spike01");
inline const QString marketingVersion = QStringLiteral("1.0.1");
inline const QString buildNumber = QStringLiteral("2");
// The product's name as the desktop shows it.
inline const QString displayName = QStringLiteral("Zorvik Work Modes");

} // namespace zorvik::WorkModesProductIdentity
