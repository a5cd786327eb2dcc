// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// A file or folder of the screenshot clean-up that could not be listed, read, remembered or moved to
// the trash. The reason is the file system's own text ("Permission denied").
class ScreenshotFileFailure final : public Failure {
public:
    ScreenshotFileFailure(QString path, QString reason) : path(std::move(path)), reason(std::move(reason)) {}
    QString description() const override {
        return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
    }

    QString path;
    QString reason;
};

} // namespace zorvik
