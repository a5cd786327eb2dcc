#pragma once

#include "CapturingSystemLog.h"
#include "shell/ShellPlatform.h"

#include <QList>
#include <QStringList>

namespace zorvik::testing {

// Records what the shell asked of the desktop, in order, and answers alerts with a chosen button.
class FakeShellPlatform final : public ShellPlatform {
public:
    int runAlert(const Alert& alert) override {
        alerts << alert;
        events << QStringLiteral("alert:") + alert.message;
        return answer;
    }
    void activate() override { events << QStringLiteral("activate"); }
    void terminate() override { events << QStringLiteral("terminate"); }
    SystemLog& log() override { return systemLog; }

    int answer = 0;
    QList<Alert> alerts;
    QStringList events;
    CapturingSystemLog systemLog;
};

} // namespace zorvik::testing
