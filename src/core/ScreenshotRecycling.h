// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

namespace zorvik {

// Moves one file to the user's trash. Never deletes outright.
class ScreenshotRecycling {
public:
    virtual ~ScreenshotRecycling() = default;
    // Throws a Failure when the file was not moved.
    virtual void recycle(const QUrl& url) = 0;
};

} // namespace zorvik
