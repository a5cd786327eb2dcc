// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SystemWords.h"

#include <QCoreApplication>

namespace zorvik {

// Each table is made on first use, after the program has chosen its language, so that its texts are
// in that language.

const SystemWords& SystemWords::macOS() {
    // Built once, on the first call, as a function-local static, so QCoreApplication::translate
    // runs only then and a language chosen after that first call never reaches this table. The
    // "SystemWordsMac" context keeps these texts apart from the freedesktop ones in the
    // translation files. Here `off`, the two headphone diagnostics and the two keep-awake titles
    // are plain literals, so they read the same in every language. `namesInSentences` lists the
    // five Latin names that may stay in this system's failure texts.
    static const SystemWords words{
        .lockTitle = QCoreApplication::translate("SystemWordsMac", "鎖定 Mac"),
        .lockCaption = QCoreApplication::translate("SystemWordsMac", "鎖定 Mac，避免閒置睡眠"),
        .lockDetail =
            QCoreApplication::translate("SystemWordsMac", "鎖定 Mac，避免閒置睡眠，讓背景工作繼續執行"),
        .lockNotConfirmed = QCoreApplication::translate("SystemWordsMac", "無法確認「暫時離開」已鎖定 Mac"),
        .lockYourself = QCoreApplication::translate(
            "SystemWordsMac", "Zorvik 已還原自己暫時變更的電源狀態，請改用 Apple 選單的「鎖定螢幕」"),
        .lockMayHaveCompleted = QCoreApplication::translate(
            "SystemWordsMac",
            "Zorvik 已結束這次「暫時離開」，但先前送出的鎖定要求可能仍已完成，請確認 Mac 是否已鎖定"),
        .loginItemTitle = QCoreApplication::translate("SystemWordsMac", "登入 Mac 時自動開啟"),
        .off = QStringLiteral("OFF"),
        .loginRegistering =
            QCoreApplication::translate("SystemWordsMac", "正在向 macOS 啟用登入 Mac 時自動開啟…"),
        .loginNotConfirmed =
            QCoreApplication::translate("SystemWordsMac", "macOS 尚未確認登入項目已啟用，請再試一次"),
        .loginRequiresApproval =
            QCoreApplication::translate("SystemWordsMac", "請到「系統設定 > 一般 > 登入項目」核准 Zorvik"),
        .loginNotFound = QCoreApplication::translate("SystemWordsMac", "macOS 找不到登入項目，可再試一次"),
        .loginUnavailable = QCoreApplication::translate("SystemWordsMac", "這台 Mac 目前無法使用登入項目"),
        .loginEnabled = QCoreApplication::translate("SystemWordsMac", "登入 Mac 時會自動開啟選單列工具"),
        .loginNotEligible =
            QCoreApplication::translate("SystemWordsMac", "請將已簽署的 Zorvik 移到「應用程式」後再開啟"),
        .loginRegisterHint = QCoreApplication::translate("SystemWordsMac", "向 macOS 註冊 Zorvik 登入項目"),
        .goToBluetoothSettings = QCoreApplication::translate("SystemWordsMac", "請到 macOS 藍牙設定"),
        .connectHeadphonesFirst =
            QCoreApplication::translate("SystemWordsMac", "請先在 macOS 連上已選擇的耳機"),
        .headphonesNotPaired =
            QStringLiteral("Headphones are no longer in the paired list. Pair through macOS first."),
        .headphonesUnavailable =
            QStringLiteral("Selected headphones are unavailable. Pair through macOS first."),
        .keepScreenOnTitle = QStringLiteral("Keep Screen On"),
        .keepWorkingTitle = QStringLiteral("Keep Working"),
        .namesInSentences = {QStringLiteral("Keep Screen On"), QStringLiteral("Keep Working"),
                             QStringLiteral("macOS"), QStringLiteral("Mac"), QStringLiteral("Apple")},
    };
    // The table is a static that lives until the program ends, so a caller may keep this reference
    // for as long as it likes.
    return words;
}

// The same once-only construction as macOS(): the first call fixes the language of every text for
// the rest of the run.
const SystemWords& SystemWords::freedesktop() {
    // Unlike the macOS table, `off` and both keep-awake titles go through translate here. The
    // "SystemWords" context is the same one loginEnableFailed() and loginDisableFailed() use, so
    // all of them share one translation context. The two headphone diagnostics stay English
    // literals. `namesInSentences` is empty, so no Latin name is marked to stay on this system.
    static const SystemWords words{
        .lockTitle = QCoreApplication::translate("SystemWords", "鎖定螢幕"),
        .lockCaption = QCoreApplication::translate("SystemWords", "鎖定螢幕，避免閒置睡眠"),
        .lockDetail =
            QCoreApplication::translate("SystemWords", "鎖定螢幕，避免閒置睡眠，讓背景工作繼續執行"),
        .lockNotConfirmed = QCoreApplication::translate("SystemWords", "無法確認「暫時離開」已鎖定螢幕"),
        .lockYourself = QCoreApplication::translate(
            "SystemWords", "Zorvik 已還原自己暫時變更的電源狀態，請改用桌面的「鎖定螢幕」"),
        .lockMayHaveCompleted = QCoreApplication::translate(
            "SystemWords",
            "Zorvik 已結束這次「暫時離開」，但先前送出的鎖定要求可能仍已完成，請確認螢幕是否已鎖定"),
        .loginItemTitle = QCoreApplication::translate("SystemWords", "登入時自動開啟"),
        .off = QCoreApplication::translate("SystemWords", "關閉"),
        .loginRegistering = QCoreApplication::translate("SystemWords", "正在加入登入時自動開啟…"),
        .loginNotConfirmed =
            QCoreApplication::translate("SystemWords", "無法確認已加入自動啟動項目，請再試一次"),
        .loginRequiresApproval =
            QCoreApplication::translate("SystemWords", "請到桌面的「自動啟動」設定核准 Zorvik"),
        .loginNotFound =
            QCoreApplication::translate("SystemWords", "找不到 Zorvik 的自動啟動項目，可再試一次"),
        .loginUnavailable = QCoreApplication::translate("SystemWords", "這個桌面目前無法使用自動啟動項目"),
        .loginEnabled = QCoreApplication::translate("SystemWords", "登入時會自動開啟 Zorvik"),
        .loginNotEligible =
            QCoreApplication::translate("SystemWords", "請先安裝 Zorvik 套件，再從應用程式選單開啟 Zorvik"),
        .loginRegisterHint = QCoreApplication::translate("SystemWords", "把 Zorvik 加入桌面的自動啟動項目"),
        .goToBluetoothSettings = QCoreApplication::translate("SystemWords", "請到桌面的藍牙設定"),
        .connectHeadphonesFirst =
            QCoreApplication::translate("SystemWords", "請先在桌面的藍牙設定連上已選擇的耳機"),
        .headphonesNotPaired = QStringLiteral("Headphones are no longer in the paired list. Pair them in the "
                                              "desktop's Bluetooth settings first."),
        .headphonesUnavailable = QStringLiteral(
            "Selected headphones are unavailable. Pair them in the desktop's Bluetooth settings first."),
        .keepScreenOnTitle = QCoreApplication::translate("SystemWords", "螢幕保持亮著"),
        .keepWorkingTitle = QCoreApplication::translate("SystemWords", "背景工作不中斷"),
        .namesInSentences = {},
    };
    // A reference to the static, valid until the program ends, like the one macOS() returns.
    return words;
}

} // namespace zorvik
