// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UserDefaults.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace zorvik {

// Domains kept in memory. Suites opened from one store share its registry, so a test can fill a
// legacy suite and then hand the standard domain to the code under test.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults();

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    std::shared_ptr<UserDefaults> suite(const QString& name) const override;
    std::optional<QString> loadError() const override { return std::nullopt; }

    // Suite names that suite() refuses to open, as an unavailable domain would.
    void setUnavailableSuites(const QStringList& names);
    // From now on every change of this domain fails with `reason`, as a full disk would; none
    // makes changes succeed again.
    void setWriteFailure(std::optional<QString> reason);

private:
    struct Registry {
        QHash<QString, QHash<QString, QVariant>> domains;
        QHash<QString, QString> writeFailures;
        QHash<QString, std::weak_ptr<InMemoryUserDefaults>> suites;
        QStringList unavailable;
    };
    InMemoryUserDefaults(std::shared_ptr<Registry> registry, QString domain);

    void throwIfWritesFail() const;

    std::shared_ptr<Registry> registry_;
    QString domain_;
};

} // namespace zorvik
