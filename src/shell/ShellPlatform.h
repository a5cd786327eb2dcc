#pragma once

#include "core/SystemLog.h"

#include <QString>
#include <QStringList>

namespace zorvik {

// A modal alert. No buttons means the platform's single default button.
struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons;
    bool operator==(const Alert&) const = default;
};

// What the shell needs from the desktop: alerts, focus, termination and the system log.
class ShellPlatform {
public:
    virtual ~ShellPlatform() = default;
    // Runs the alert modally and returns the index of the pressed button (0 = first).
    virtual int runAlert(const Alert& alert) = 0;
    // Brings the application to the front, taking focus from others.
    virtual void activate() = 0;
    // Asks the application to quit; the event loop ends and applicationWillTerminate() follows.
    virtual void terminate() = 0;
    virtual SystemLog& log() = 0;
};

} // namespace zorvik
