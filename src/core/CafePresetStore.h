// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CafePreset.h"
#include "core/UserDefaults.h"

#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

// Keeps the user's one cafe preset in the user defaults, under key, as the UTF-8 bytes of a JSON
// envelope {"version": 1, "preset": {…}} stored as data. A stored value that cannot be used (not
// data, not that JSON, another version, a duration that is not offered) never stops anything: the
// default preset is shown with warning() set, and the stored value is left as it is until the next
// successful save replaces it. Main thread only.
class CafePresetStore {
public:
    static inline const QString key = QStringLiteral("zorvik.cafePreset");
    static inline const QString unreadableWarning = QStringLiteral(QT_TRANSLATE_NOOP(
        "CafePresetStore", "無法讀取已儲存的咖啡廳設定，目前顯示預設值；重新選擇設定後即可取代"));
    static inline const QString unsupportedDuration =
        QStringLiteral(QT_TRANSLATE_NOOP("CafePresetStore", "不支援的咖啡廳模式時間"));

    // Loads the stored preset; never fails.
    explicit CafePresetStore(std::shared_ptr<UserDefaults> defaults);

    const CafePreset& preset() const { return preset_; }
    const std::optional<QString>& warning() const { return warning_; }

    // Stores the preset, then makes it current and clears the warning. A preset with a duration that
    // is not offered throws PrivacyBreakFailure (unsupportedDuration); a store that cannot be written
    // throws its FileFailure. Either way nothing changes, in the defaults or here.
    void save(const CafePreset& preset);

private:
    std::shared_ptr<UserDefaults> defaults_;
    CafePreset preset_;
    std::optional<QString> warning_;
};

} // namespace zorvik
