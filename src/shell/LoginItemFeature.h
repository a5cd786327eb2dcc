// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/PanelFeatures.h"

#include "core/LaunchAtLoginController.h"
#include "core/Lifetime.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zorvik {

// Starting at login, as the panel shows it: the login-item controller's state and words, and the
// operations on it. changed() is emitted once a registration has begun and again when it has
// ended, and after a disable; failed() when a registration task let a failure escape (a
// programming error the shell answers by quitting). Without a controller (a build without the
// login item) every operation does nothing. Main thread only.
class LoginItemFeature final : public QObject {
    Q_OBJECT

public:
    explicit LoginItemFeature(std::unique_ptr<LaunchAtLoginController> controller, QObject* parent = nullptr);

    // Null without the login item.
    LaunchAtLoginController* controller() const { return controller_.get(); }
    PanelLoginItemState state() const;

    // Once the application has finished starting.
    void start();
    // Reads the status again; the caller redraws.
    void refresh();
    void requestRegistration();
    void disable();

Q_SIGNALS:
    void changed();
    void failed(const QString& what);

private:
    QCoro::Task<> runRegistration();

    std::unique_ptr<LaunchAtLoginController> controller_;
    Lifetime lifetime_;
};

} // namespace zorvik
