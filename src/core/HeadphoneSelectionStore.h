// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UserDefaults.h"

#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

// The user's chosen headphones, kept in the user defaults under key as the UTF-8 bytes of
// {"version": 1, "id": "…"} stored as data. A stored value that cannot be used leaves nothing chosen
// and sets warning(); it stays as it is until the next save replaces it.
class HeadphoneSelectionStore {
public:
    static inline const QString key = QStringLiteral("zorvik.headphoneSelection");
    static inline const QString unreadableWarning =
        QStringLiteral("Saved headphone selection could not be read. Select again.");
    static inline const QString missingIdentifier = QStringLiteral("Missing device identifier.");

    // Loads the stored choice; never fails.
    explicit HeadphoneSelectionStore(std::shared_ptr<UserDefaults> defaults);

    const std::optional<QString>& id() const { return id_; }
    const std::optional<QString>& warning() const { return warning_; }

    // Stores the choice, then makes it current and clears the warning. An empty id throws
    // HeadphoneFailure (missingIdentifier); a store that cannot be written throws its FileFailure.
    // Either way nothing changes. Main thread only.
    void save(const QString& id);

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::optional<QString> id_;
    std::optional<QString> warning_;
};

} // namespace zorvik
