#include "AppDelegate.h"

#include "core/MainThread.h"

namespace zorvik {

AppDelegate::AppDelegate(ShellPlatform& platform, std::unique_ptr<StateStore> store, QObject* parent)
    : QObject(parent), platform_(platform), store_(std::move(store)) {
    // A keep-awake hold that was lost or came back changes what the panel shows (its switch and
    // the banner with lastError): redraw it, without an alert, since the user did nothing.
    store_->setHoldsChangedHandler([this] { refresh(); });
}

AppDelegate::~AppDelegate() {
    store_->setHoldsChangedHandler({});
}

void AppDelegate::applicationDidFinishLaunching() {
    assertMainThread("AppDelegate::applicationDidFinishLaunching");
    if (!(store_->capabilities() == ProductCapabilities::free()))
        qFatal("Zorvik was built with a capability set other than the free preset");
    refresh();
}

void AppDelegate::applicationWillTerminate() {
    assertMainThread("AppDelegate::applicationWillTerminate");
    const QStringList lines = store_->power().releaseAll();
    if (!lines.isEmpty())
        platform_.log().write(QStringLiteral("Zorvik shutdown: %@"), lines.join(QLatin1Char('\n')));
}

void AppDelegate::refresh() {
    assertMainThread("AppDelegate::refresh");
    ++panelRevision_;
    Q_EMIT panelRevisionChanged();
}

void AppDelegate::togglePower(PowerMode mode) {
    assertMainThread("AppDelegate::togglePower");
    if (!store_->toggle(mode))
        presentError(QStringLiteral("無法變更") + label(mode));
    refresh();
}

void AppDelegate::quitApp() {
    assertMainThread("AppDelegate::quitApp");
    platform_.terminate();
}

void AppDelegate::presentError(const QString& message) {
    assertMainThread("AppDelegate::presentError");
    const QString detail = store_->lastError().value_or(QString());
    if (!detail.isEmpty())
        platform_.log().write(QStringLiteral("Zorvik operation error: %@"), detail);
    const QString informative = detail.isEmpty() ? QStringLiteral("請確認目前狀態後再試一次") : detail;
    platform_.activate();
    platform_.runAlert({message, informative, {QStringLiteral("好")}});
}

} // namespace zorvik
