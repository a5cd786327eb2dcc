// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zorvik::platform {

// One Zorvik per login session: two instances would take every hold twice and overwrite each
// other's recovery journal entries. The first start claims the session; a later one hands over to
// it (the running Zorvik opens its panel) and ends.
class SingleInstance {
public:
    enum class Outcome {
        // This process is the session's Zorvik: run.
        first,
        // Another Zorvik runs and was asked to open its panel: end this process with success.
        handedOver,
        // Another Zorvik holds the session but did not answer: end this process with failure
        // rather than run twice.
        unreachable,
        // There is no session to claim (no session bus) or the claim itself failed: run; no later
        // start can reach this one.
        unclaimed,
    };
    struct Claim {
        Outcome outcome;
        // One line on what happened, for the log; empty when this process simply is the first.
        QString detail;
    };

    virtual ~SingleInstance() = default;

    // Claims the session for this process, or hands the start over to the Zorvik that holds it.
    // Every wait in it is bounded: a silent peer or bus ends the claim, never stalls it.
    virtual QCoro::Task<Claim> claim() = 0;
    // After a claim that came out `first`: runs `handler` on the main thread for every later start's
    // request to show the panel. A request that came before the handler runs it right away.
    virtual void setShowPanelHandler(std::function<void()> handler) = 0;

    // After a claim that came out `first`: puts `object` where later starts and scripts reach this
    // Zorvik, in place of what the claim left there. Its scriptable slots and properties form the
    // interface, so it answers ShowPanel itself. False where nothing can reach this process.
    virtual bool exportScripting(QObject* object) = 0;
    // Tells whoever watches the exported object that these of its properties now have these values.
    virtual void announcePropertiesChanged(const QVariantMap& changed) = 0;
};

} // namespace zorvik::platform
