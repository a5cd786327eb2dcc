#pragma once

#include "UserDefaults.h"

#include <QHash>

#include <memory>

namespace zorvik {

// Domains kept in memory. Suites opened from one store share its registry, so a test can fill a
// legacy suite and then hand the standard domain to the code under test.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults();

    QVariant object(const QString& key) const override;
    void setObject(const QString& key, const QVariant& value) override;
    void removeObject(const QString& key) override;
    std::unique_ptr<UserDefaults> suite(const QString& name) const override;

    // Suite names that suite() refuses to open, as an unavailable domain would.
    void setUnavailableSuites(const QStringList& names);

private:
    struct Registry {
        QHash<QString, QHash<QString, QVariant>> domains;
        QStringList unavailable;
    };
    InMemoryUserDefaults(std::shared_ptr<Registry> registry, QString domain);

    std::shared_ptr<Registry> registry_;
    QString domain_;
};

} // namespace zorvik
