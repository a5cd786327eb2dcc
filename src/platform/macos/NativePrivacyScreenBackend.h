// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PrivacyScreenBackend.h"
#include "core/PrivacyShortcutCommandRunning.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

namespace zorvik {

// Locks the screen through the user's "Zorvik Privacy Break Lock" shortcut: lists the shortcuts
// with their identifiers, finds exactly one of that name and runs it by its identifier. The two
// runs of the tool are awaited; requestLock() suspends the caller meanwhile.
// Running a shortcut needs macOS 13.3; whether the system has it is asked through
// `shortcutsCanLock`, so that the check can be replaced where it means nothing.
class NativePrivacyScreenBackend final : public PrivacyScreenBackend {
public:
    static inline const QString shortcutName = QStringLiteral("Zorvik Privacy Break Lock");

    explicit NativePrivacyScreenBackend(std::shared_ptr<PrivacyShortcutCommandRunning> commands,
                                        std::function<bool()> shortcutsCanLock = systemShortcutsCanLock);

    QCoro::Task<> requestLock() override;

    // The identifiers of every listing line "Zorvik Privacy Break Lock (<UUID>)", in upper case.
    static QStringList lockShortcutIdentifiers(const QString& listing);
    // True on macOS 13.3 or later.
    static bool systemShortcutsCanLock();

private:
    std::shared_ptr<PrivacyShortcutCommandRunning> commands_;
    std::function<bool()> shortcutsCanLock_;
};

} // namespace zorvik
