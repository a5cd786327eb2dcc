#pragma once

#include "Failure.h"

namespace zorvik {

// A file that could not be written, replaced or removed.
class FileFailure final : public Failure {
public:
    FileFailure(QString path, QString reason) : path(std::move(path)), reason(std::move(reason)) {}
    QString description() const override { return path + QStringLiteral(": ") + reason; }

    QString path;
    QString reason;
};

} // namespace zorvik
