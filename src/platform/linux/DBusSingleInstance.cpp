// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DBusSingleInstance.h"

#include "platform/linux/DBusCall.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QMetaObject>
#include <QObject>

namespace zorvik {

namespace {

// org.freedesktop.DBus.RequestName: its flag and the results that matter here.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

const QString uncheckedSuffix = QStringLiteral("; running without the one-Zorvik-per-session check");

} // namespace

// The object a later start calls. Its interface is what scripts will talk to, so it keeps to
// exported, versioned names.
class WorkModesBusObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvik.WorkModes1")

public:
    explicit WorkModesBusObject(DBusSingleInstance& owner) : owner_(owner) {}

public Q_SLOTS:
    // Answers at once and opens the panel afterwards: the caller never waits for the panel to load.
    Q_SCRIPTABLE void ShowPanel() { owner_.requestShowPanel(); }

private:
    DBusSingleInstance& owner_;
};

DBusSingleInstance::DBusSingleInstance(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout), object_(std::make_unique<WorkModesBusObject>(*this)) {}

DBusSingleInstance::~DBusSingleInstance() {
    withdrawObject();
    if (ownsName_ && bus_.isConnected()) {
        // Sent without waiting for the answer; leaving the bus gives the name back as well.
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << busName;
        bus_.send(release);
    }
}

void DBusSingleInstance::withdrawObject() {
    if (objectExported_)
        bus_.unregisterObject(objectPath);
    objectExported_ = false;
}

QCoro::Task<DBusSingleInstance::Claim> DBusSingleInstance::claim() {
    if (!bus_.isConnected())
        co_return Claim{Outcome::unclaimed,
                        QStringLiteral("no session bus (%1)").arg(bus_.lastError().message()) +
                            uncheckedSuffix};

    // Exported before the name is taken: whoever sees the name owned finds the object there.
    objectExported_ =
        bus_.registerObject(objectPath, interfaceName, object_.get(), QDBusConnection::ExportScriptableSlots);
    if (!objectExported_)
        co_return Claim{Outcome::unclaimed,
                        QStringLiteral("cannot export %1 on the session bus").arg(objectPath) +
                            uncheckedSuffix};

    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << busName << doNotQueue;
    const Lifetime::Token alive = lifetime_.token();
    const QDBusMessage granted = co_await callBounded(bus_, request, timeout_);
    if (!alive)
        co_return Claim{Outcome::unclaimed, QStringLiteral("the claim of the session ended unfinished")};
    if (granted.type() != QDBusMessage::ReplyMessage) {
        withdrawObject();
        co_return Claim{
            Outcome::unclaimed,
            QStringLiteral("cannot claim %1 on the session bus (%2)").arg(busName, granted.errorMessage()) +
                uncheckedSuffix};
    }
    const uint result = granted.arguments().value(0).toUInt();
    if (result == primaryOwner || result == alreadyOwner) {
        ownsName_ = true;
        co_return Claim{Outcome::first, QString()};
    }

    withdrawObject();
    QDBusMessage showPanel =
        QDBusMessage::createMethodCall(busName, objectPath, interfaceName, QStringLiteral("ShowPanel"));
    // Only the Zorvik that holds the name is asked; the bus never starts one for it.
    showPanel.setAutoStartService(false);
    const QDBusMessage answer = co_await callBounded(bus_, showPanel, timeout_);
    // Only the answer is used from here on, nothing of this object.
    if (answer.type() == QDBusMessage::ReplyMessage)
        co_return Claim{
            Outcome::handedOver,
            QStringLiteral("Zorvik already runs in this session; it was asked to show its panel")};
    co_return Claim{
        Outcome::unreachable,
        QStringLiteral("another Zorvik holds %1 but did not answer (%2: %3); not starting a second one")
            .arg(busName, answer.errorName(), answer.errorMessage())};
}

bool DBusSingleInstance::exportScripting(QObject* object) {
    if (!ownsName_ || !objectExported_ || !bus_.isConnected())
        return false;
    // Both happen on the main thread, where calls are delivered, so no call finds the path empty.
    bus_.unregisterObject(objectPath);
    objectExported_ = bus_.registerObject(objectPath, interfaceName, object,
                                          QDBusConnection::ExportScriptableSlots |
                                              QDBusConnection::ExportScriptableProperties);
    if (!objectExported_) {
        // Later starts must still find something that shows the panel.
        objectExported_ = bus_.registerObject(objectPath, interfaceName, object_.get(),
                                              QDBusConnection::ExportScriptableSlots);
        return false;
    }
    return true;
}

void DBusSingleInstance::announcePropertiesChanged(const QVariantMap& changed) {
    if (!objectExported_ || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << interfaceName << changed << QStringList();
    bus_.send(signal);
}

void DBusSingleInstance::requestShowPanel() {
    QMetaObject::invokeMethod(
        object_.get(), [this] { showPanelRequested(); }, Qt::QueuedConnection);
}

void DBusSingleInstance::setShowPanelHandler(std::function<void()> handler) {
    showPanel_ = std::move(handler);
    if (showPanelPending_ && showPanel_) {
        showPanelPending_ = false;
        showPanel_();
    }
}

void DBusSingleInstance::showPanelRequested() {
    if (showPanel_)
        showPanel_();
    else
        showPanelPending_ = true;
}

} // namespace zorvik

#include "DBusSingleInstance.moc"
