#pragma once

#include "shell/ShellPlatform.h"

#include <QWindow>

#include <functional>
#include <memory>

namespace zorvik {

// The shell's desktop services on Qt: message boxes for alerts, window activation, the event loop's
// end and the system log.
class QtShellPlatform final : public ShellPlatform {
public:
    explicit QtShellPlatform(std::unique_ptr<SystemLog> log);

    // The window activate() brings to the front, if any is showing (the panel); null when none is.
    void setFrontWindow(std::function<QWindow*()> frontWindow) { frontWindow_ = std::move(frontWindow); }

    int runAlert(const Alert& alert) override;
    void activate() override;
    void terminate() override;
    SystemLog& log() override { return *log_; }

    // `text` as an alert shows it: lines may break after a hyphen or a slash, which would split a
    // service name or an object path ("xdg-desktop-/portal"), so a word joiner (no width, not read
    // out) follows each one inside a word.
    static QString unbrokenNames(const QString& text);

private:
    std::unique_ptr<SystemLog> log_;
    std::function<QWindow*()> frontWindow_;
};

} // namespace zorvik
