// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace zorvik {

// The few texts that name the operating system, its menus or its settings. Everything else Zorvik
// says is the same on every system; these differ so that nobody is sent to a menu their computer
// does not have. The platform factory picks the table; the core and the shell only read it.
struct SystemWords {
    // The privacy break.
    QString lockTitle;            // the button, "鎖定 Mac"
    QString lockCaption;          // "鎖定 Mac，避免閒置睡眠"
    QString lockDetail;           // the details' first caption
    QString lockNotConfirmed;     // the alert's message when the lock is not confirmed
    QString lockYourself;         // the alert's text when the store has no error
    QString lockMayHaveCompleted; // a late lock success after the break ended

    // Starting at login.
    QString loginItemTitle;    // "登入 Mac 時自動開啟"
    QString off;               // the word after the title while it is off
    QString loginRegistering;  // the caption while registering
    QString loginNotConfirmed; // the service did not confirm a registration
    QString loginRequiresApproval;
    QString loginNotFound;
    QString loginUnavailable;
    QString loginEnabled;
    QString loginNotEligible;  // where the program must be before it can register
    QString loginRegisterHint; // the register button's accessibility hint

    // Headphones: where the user pairs and connects them.
    QString goToBluetoothSettings; // "請到 macOS 藍牙設定"
    QString connectHeadphonesFirst;
    QString headphonesNotPaired; // logged diagnostics, in English
    QString headphonesUnavailable;

    // The keep-awake switches as a failure names them.
    QString keepScreenOnTitle;
    QString keepWorkingTitle;

    // Latin-letter names that belong to the user's sentences on this system (the failure texts
    // shown to the user drop every other Latin word; see plainWords).
    QStringList namesInSentences;

    QString loginEnableFailed() const {
        return QCoreApplication::translate("SystemWords", "無法啟用%1").arg(loginItemTitle);
    }
    QString loginDisableFailed() const {
        return QCoreApplication::translate("SystemWords", "無法關閉%1").arg(loginItemTitle);
    }

    // The texts of the macOS build.
    static const SystemWords& macOS();
    // The texts of a freedesktop (Linux and BSD) desktop.
    static const SystemWords& freedesktop();
};

} // namespace zorvik
