// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ScreenshotRecycling.h"

namespace zorvik {

// Moves a file to the freedesktop trash of its user ($XDG_DATA_HOME/Trash, or the trash at the top
// of the file's own file system) and learns whether it got there. Throws a ScreenshotFileFailure
// when it did not.
class TrashScreenshotRecycler final : public ScreenshotRecycling {
public:
    void recycle(const QUrl& url) override;
};

} // namespace zorvik
