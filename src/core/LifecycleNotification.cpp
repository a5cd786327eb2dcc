// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LifecycleNotification.h"

#include <QUuid>

namespace zorvik {

std::optional<LifecycleNotification>
LifecycleNotification::forTransition(const AgentLifecycleTransition& transition,
                                     const QString& providerName) {
    // Each sentence starts with a space so that it joins directly onto providerName, for example
    // "Agent" becomes "Agent needs your attention."
    QString sentence;
    if (transition.activity == AgentActivityState::needsAttention)
        sentence = QStringLiteral(" needs your attention.");
    else if (transition.outcome == AgentOutcomeState::failed)
        sentence = QStringLiteral(" ended with a failure.");
    else if (transition.outcome == AgentOutcomeState::completed)
        sentence = QStringLiteral(" finished a tracked turn.");
    else
        return std::nullopt;
    // A new UUID is made on every call, so two notifications for the same transition get distinct
    // identifiers.
    return LifecycleNotification{providerName + sentence,
                                 identifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces)};
}

} // namespace zorvik
