#pragma once

#include "Failure.h"

#include <QString>
#include <cstdint>

namespace zorvik {

// A failed create or release of a keep-awake hold. `service` names what failed: "IOKit" on macOS,
// the freedesktop service on Linux, so the text form never blames a service that is not there.
class PowerFailure final : public Failure {
public:
    static inline const QString acquireOperation = QStringLiteral("啟用電源狀態");
    static inline const QString releaseOperation = QStringLiteral("釋放電源狀態");

    PowerFailure(QString operation, std::int32_t code, QString service = QStringLiteral("IOKit"))
        : operation(std::move(operation)), code(code), service(std::move(service)) {}

    QString description() const override {
        return operation + QStringLiteral("失敗（") + service + QLatin1Char(' ') + QString::number(code) +
               QStringLiteral("）");
    }

    bool operator==(const PowerFailure& other) const {
        return operation == other.operation && code == other.code && service == other.service;
    }

    QString operation;
    std::int32_t code;
    QString service;
};

} // namespace zorvik
