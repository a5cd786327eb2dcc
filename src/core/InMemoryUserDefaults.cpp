// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InMemoryUserDefaults.h"

#include "core/FileFailure.h"

namespace zorvik {

// A default-built store gets a registry of its own, so two such stores share no domains.
InMemoryUserDefaults::InMemoryUserDefaults()
    : InMemoryUserDefaults(std::make_shared<Registry>(), QStringLiteral("standard")) {}

InMemoryUserDefaults::InMemoryUserDefaults(std::shared_ptr<Registry> registry, QString domain)
    : registry_(std::move(registry)), domain_(std::move(domain)) {}

QVariant InMemoryUserDefaults::object(const QString& key) const {
    // A missing domain or key yields a default QVariant from value().
    return registry_->domains.value(domain_).value(key);
}

void InMemoryUserDefaults::throwIfWritesFail() const {
    // Failures are kept per domain, so failing one suite leaves the others writable.
    const auto failure = registry_->writeFailures.constFind(domain_);
    if (failure != registry_->writeFailures.cend())
        throw FileFailure(domain_, *failure);
}

void InMemoryUserDefaults::setObject(const QString& key, const QVariant& value) {
    Q_ASSERT(isStorable(value));
    // The check comes before the write, so a failing change leaves the domain's values untouched.
    throwIfWritesFail();
    registry_->domains[domain_].insert(key, value);
}

void InMemoryUserDefaults::removeObject(const QString& key) {
    throwIfWritesFail();
    registry_->domains[domain_].remove(key);
}

std::shared_ptr<UserDefaults> InMemoryUserDefaults::suite(const QString& name) const {
    // The refusal list is checked first: a name on it gives nullptr even while an object for that
    // suite is still open.
    if (registry_->unavailable.contains(name))
        return nullptr;
    // The registry holds weak pointers, so a suite still owned elsewhere comes back as the same
    // object. After its last owner releases it, a new object is made, but its values survive in
    // registry_->domains.
    if (auto existing = registry_->suites.value(name).lock())
        return existing;
    // make_shared cannot reach the private constructor, so the object is created with new.
    std::shared_ptr<InMemoryUserDefaults> opened(new InMemoryUserDefaults(registry_, name));
    registry_->suites.insert(name, opened);
    return opened;
}

void InMemoryUserDefaults::setUnavailableSuites(const QStringList& names) {
    // The whole list is replaced; names not passed become openable again.
    registry_->unavailable = names;
}

void InMemoryUserDefaults::setWriteFailure(std::optional<QString> reason) {
    if (reason)
        registry_->writeFailures.insert(domain_, *reason);
    else
        registry_->writeFailures.remove(domain_);
}

} // namespace zorvik
