// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PlasmaDesktopIcons.h"

#include "platform/linux/DBusCall.h"

#include "core/SystemStateFailure.h"

#include <QDBusMessage>

namespace zorvik {

namespace {

const QString readOperation = QStringLiteral("Read desktop icon visibility through Plasma");
const QString setOperation = QStringLiteral("Set desktop icon visibility through Plasma");
constexpr std::chrono::milliseconds callTimeout{10000};

// The scripts below are constants: nothing from outside is ever written into them. Each prints one
// line a Folder View desktop: "shown" or "hidden".
//
// Folder View's filter modes: 0 shows every file, 1 only the files matching, 2 all but those. A file
// name never contains "/", so mode 1 with the pattern "/" shows nothing.
const QString prelude = QStringLiteral(R"JS(
var hiddenPattern = "/";
function folderViews() {
    return desktops().filter(function (d) { return d.type === "org.kde.plasma.folder"; });
}
function isHidden(d) {
    d.currentConfigGroup = ["General"];
    return String(d.readConfig("filterMode", 0)) === "1" && d.readConfig("filterPattern", "*") === hiddenPattern;
}
function report() {
    folderViews().forEach(function (d) { print((isHidden(d) ? "hidden" : "shown") + "\n"); });
}
)JS");

const QString readScript = QStringLiteral("report();");

const QString hideScript = QStringLiteral(R"JS(
folderViews().forEach(function (d) {
    if (isHidden(d))
        return;
    d.currentConfigGroup = ["General"];
    d.writeConfig("zorvikShownFilterMode", String(d.readConfig("filterMode", 0)));
    d.writeConfig("zorvikShownFilterPattern", d.readConfig("filterPattern", "*"));
    d.writeConfig("filterMode", 1);
    d.writeConfig("filterPattern", hiddenPattern);
    d.reloadConfig();
});
report();
)JS");

// A desktop hidden without saved values (hidden by hand, or the saved keys were removed) gets
// Folder View's defaults: every file shown.
const QString showScript = QStringLiteral(R"JS(
folderViews().forEach(function (d) {
    if (!isHidden(d))
        return;
    d.currentConfigGroup = ["General"];
    var mode = String(d.readConfig("zorvikShownFilterMode", ""));
    var pattern = String(d.readConfig("zorvikShownFilterPattern", ""));
    d.writeConfig("filterMode", mode === "" ? 0 : Number(mode));
    d.writeConfig("filterPattern", pattern === "" || pattern === hiddenPattern ? "*" : pattern);
    d.writeConfig("zorvikShownFilterMode", "");
    d.writeConfig("zorvikShownFilterPattern", "");
    d.reloadConfig();
});
report();
)JS");

struct Desktops {
    int shown = 0;
    int hidden = 0;
};

Desktops parse(const QString& output, const QString& operation) {
    Desktops result;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString word = line.trimmed();
        if (word == QLatin1String("shown"))
            ++result.shown;
        else if (word == QLatin1String("hidden"))
            ++result.hidden;
        else if (!word.isEmpty())
            throw SystemStateFailure(
                operation, QStringLiteral("plasmashell's script answered \"%1\"").arg(output.trimmed()));
    }
    return result;
}

} // namespace

PlasmaDesktopIcons::PlasmaDesktopIcons(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

QCoro::Task<QString> PlasmaDesktopIcons::evaluate(QString script, QString operation) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    message << prelude + script;
    const QDBusMessage reply =
        co_await callBoundedOrFail(bus_, std::move(message), callTimeout, std::move(operation));
    co_return reply.arguments().value(0).toString();
}

QCoro::Task<bool> PlasmaDesktopIcons::iconsVisible() {
    const QString answer = co_await evaluate(readScript, readOperation);
    co_return parse(answer, readOperation).shown > 0;
}

QCoro::Task<> PlasmaDesktopIcons::setIconsVisible(bool visible) {
    const QString script = visible ? showScript : hideScript;
    const QString answer = co_await evaluate(script, setOperation);
    const Desktops after = parse(answer, setOperation);
    // Plasma may refuse to write a locked-down (Kiosk) desktop's configuration without saying so.
    if (visible ? after.hidden > 0 : after.shown > 0)
        throw SystemStateFailure(setOperation,
                                 visible ? QStringLiteral("plasmashell kept the desktop icons hidden")
                                         : QStringLiteral("plasmashell kept the desktop icons shown"));
}

} // namespace zorvik
