// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/SingleInstance.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>

namespace zorvik {

class WorkModesBusObject;

// The session is claimed by owning a well-known name on the session bus. The first instance exports
// an object there before it asks for the name, so that a later start which finds the name taken
// can reach the object at once; the later start calls ShowPanel on it and ends. Once the
// application is built, its scripting object takes the bare object's place on the same path and
// interface (ShowPanel included), hence the versioned names.
class DBusSingleInstance final : public platform::SingleInstance {
public:
    static inline const QString busName = WorkModesProductIdentity::bundleIdentifier;
    static inline const QString objectPath = QStringLiteral("/com/zorvik/WorkModes");
    static inline const QString interfaceName = QStringLiteral("com.zorvik.WorkModes1");

    // `timeout` bounds each of the two calls of a claim (the name request, the hand-over).
    explicit DBusSingleInstance(QDBusConnection bus,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~DBusSingleInstance() override;

    QCoro::Task<Claim> claim() override;
    void setShowPanelHandler(std::function<void()> handler) override;
    bool exportScripting(QObject* object) override;
    void announcePropertiesChanged(const QVariantMap& changed) override;
    // Asks for the panel as a later start's ShowPanel does: answered at once, opened afterwards.
    void requestShowPanel();

private:
    friend class WorkModesBusObject;
    void showPanelRequested();
    void withdrawObject();

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<WorkModesBusObject> object_;
    bool objectExported_ = false;
    bool ownsName_ = false;
    std::function<void()> showPanel_;
    bool showPanelPending_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
