// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

#include "core/Translated.h"
#include <QString>
#include <cstdint>

namespace zorvik {

// A failed create or release of a keep-awake hold. `service` names what failed and `detail` what it
// answered: on macOS "IOKit" and the decimal return code, on Linux the freedesktop service and the
// D-Bus error name, so the text never blames a service that is not there and never shows a number
// that tells the user nothing.
class PowerFailure final : public Failure {
public:
    static inline const QString acquireOperation =
        QStringLiteral(QT_TRANSLATE_NOOP("PowerFailure", "啟用電源狀態"));
    static inline const QString releaseOperation =
        QStringLiteral(QT_TRANSLATE_NOOP("PowerFailure", "釋放電源狀態"));

    // A failure with a numeric return code, which is also the detail.
    PowerFailure(QString operation, std::int32_t code, QString service = QStringLiteral("IOKit"))
        : operation(std::move(operation)), code(code), service(std::move(service)),
          detail(QString::number(code)) {}

    // A failure that a named service reported with a named error; the code stays 0.
    PowerFailure(QString operation, QString service, QString detail)
        : operation(std::move(operation)), code(0), service(std::move(service)), detail(std::move(detail)) {}

    QString description() const override {
        return QCoreApplication::translate("PowerFailure", "%1失敗（%2 %3）")
            .arg(translated("PowerFailure", operation), service, detail);
    }

    bool operator==(const PowerFailure& other) const {
        return operation == other.operation && code == other.code && service == other.service &&
               detail == other.detail;
    }

    QString operation;
    std::int32_t code;
    QString service;
    QString detail;
};

} // namespace zorvik
