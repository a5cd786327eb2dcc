// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/LoginItemFeature.h"

#include "shell/TaskFailureText.h"

#include "core/MainThread.h"

namespace zorvik {

// Takes ownership of the controller; a null one puts every operation of the feature into its
// do-nothing path.
LoginItemFeature::LoginItemFeature(std::unique_ptr<LaunchAtLoginController> controller, QObject* parent)
    : QObject(parent), controller_(std::move(controller)) {}

// Without a controller the default state is returned: not registered, every flag false and an
// empty caption, so the panel offers nothing to switch.
PanelLoginItemState LoginItemFeature::state() const {
    PanelLoginItemState state;
    if (!controller_)
        return state; // a build without the login item: nothing to switch
    state.status = controller_->status();
    state.isToggleAvailable = controller_->isToggleAvailable();
    state.canRequestRegistration = controller_->canRequestRegistration();
    state.isRegistering = controller_->isRegistering();
    state.hasError = controller_->lastError().has_value();
    state.caption = controller_->caption();
    return state;
}

void LoginItemFeature::start() {
    if (controller_)
        controller_->start();
}

void LoginItemFeature::refresh() {
    if (controller_)
        controller_->refresh();
}

void LoginItemFeature::requestRegistration() {
    assertMainThread("LoginItemFeature::requestRegistration");
    // The returned task is not awaited here; its end is reported through changed() or failed().
    if (controller_)
        runRegistration();
}

// The panel shows the registration running once it has begun, and its outcome once it has ended.
QCoro::Task<> LoginItemFeature::runRegistration() {
    // Taken before the first suspension, so that when the task resumes, alive tells whether this
    // feature still stands before any signal is emitted.
    const Lifetime::Token alive = lifetime_.token();
    try {
        co_await controller_->requestRegistration([this] { Q_EMIT changed(); });
    } catch (...) {
        // Read inside the handler, where the current exception is still reachable; it is passed on
        // through failed() rather than rethrown.
        const QString what = currentExceptionText();
        if (alive)
            Q_EMIT failed(what);
        co_return;
    }
    if (alive)
        Q_EMIT changed();
}

void LoginItemFeature::disable() {
    assertMainThread("LoginItemFeature::disable");
    if (!controller_)
        return;
    controller_->disable();
    Q_EMIT changed();
}

} // namespace zorvik
