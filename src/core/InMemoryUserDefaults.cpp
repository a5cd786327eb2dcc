#include "InMemoryUserDefaults.h"

#include <QStringList>

namespace zorvik {

InMemoryUserDefaults::InMemoryUserDefaults()
    : InMemoryUserDefaults(std::make_shared<Registry>(), QStringLiteral("standard")) {}

InMemoryUserDefaults::InMemoryUserDefaults(std::shared_ptr<Registry> registry, QString domain)
    : registry_(std::move(registry)), domain_(std::move(domain)) {}

QVariant InMemoryUserDefaults::object(const QString& key) const {
    return registry_->domains.value(domain_).value(key);
}

void InMemoryUserDefaults::setObject(const QString& key, const QVariant& value) {
    Q_ASSERT(isStorable(value));
    registry_->domains[domain_].insert(key, value);
}

void InMemoryUserDefaults::removeObject(const QString& key) {
    registry_->domains[domain_].remove(key);
}

std::unique_ptr<UserDefaults> InMemoryUserDefaults::suite(const QString& name) const {
    if (registry_->unavailable.contains(name))
        return nullptr;
    return std::unique_ptr<UserDefaults>(new InMemoryUserDefaults(registry_, name));
}

void InMemoryUserDefaults::setUnavailableSuites(const QStringList& names) {
    registry_->unavailable = names;
}

} // namespace zorvik
