// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <optional>

namespace zorvik::platform {

// The desktop's light or dark preference, which the panel's colours follow: true for dark, false
// for light, none when the desktop states none or cannot be asked (the panel then goes by the
// palette). changed() follows the desktop while Zorvik runs, also while cafe or presentation mode
// forces an appearance.
class ColorSchemePreference : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<bool> prefersDark() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace zorvik::platform
