// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "core/WorkModesProductIdentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QVariantMap>

#include <cstdio>
#include <optional>

namespace zorvik::commandline {

namespace {

enum Status { done = 0, failed = 1, usage = 2, notRunning = 3 };

const QString busName = WorkModesProductIdentity::bundleIdentifier;
const QString objectPath = QStringLiteral("/com/zorvik/WorkModes");
const QString interfaceName = QStringLiteral("com.zorvik.WorkModes1");

// Each call waits at most this long; a privacy break waits for its lock request as well.
constexpr int callTimeoutMs = 10000;
constexpr int privacyCallTimeoutMs = 30000;

const char* const commandList = R"(Commands for the Zorvik running in this session:
  status [--json]          every mode's state (--json: one JSON object)
  screen on|off            keep the screen on, or stop
  work on|off              keep working in the background, or stop
  cafe [MINUTES]           start cafe mode (30, 60, 120 or 240 minutes; without a
                           number, the saved duration); the number is saved as the
                           duration, as choosing it in the panel does
  cafe off                 end cafe mode (or retry putting back what it changed)
  present on|off           enter or leave presentation mode
  break                    start a privacy break (locks the screen)
  break off                end the privacy break
  desktop hide|show        hide or show the desktop icons
  appearance light|dark    force the light or dark appearance
  appearance system        give the appearance back to the system
  panel                    open the panel
  quit                     end Zorvik as its own quit button does

Without a command, Zorvik itself starts (or opens the panel of the one that runs).
Exit status: 0 done, 1 refused or failed (the reason on standard error),
2 command not understood, 3 no Zorvik runs in this session.)";

const QStringList commandNames{QStringLiteral("status"),  QStringLiteral("screen"),
                               QStringLiteral("work"),    QStringLiteral("cafe"),
                               QStringLiteral("present"), QStringLiteral("break"),
                               QStringLiteral("desktop"), QStringLiteral("appearance"),
                               QStringLiteral("panel"),   QStringLiteral("quit")};

void printError(const QString& text) {
    QTextStream(stderr) << "zorvik: " << text << '\n';
}

// One method call on the running Zorvik; its error text on failure.
struct Call {
    QString method;
    QVariantList arguments;
    int timeoutMs = callTimeoutMs;
};

class Client {
public:
    Client() : bus_(QDBusConnection::sessionBus()) {}

    // notRunning with a message, or done.
    Status reach() {
        if (!bus_.isConnected()) {
            printError(QStringLiteral("Zorvik is not running: there is no session bus (%1)")
                           .arg(bus_.lastError().message()));
            return notRunning;
        }
        if (!running()) {
            printError(
                QStringLiteral("Zorvik is not running in this session (nothing owns %1 on the session bus)")
                    .arg(busName));
            return notRunning;
        }
        return done;
    }

    bool running() const { return bus_.interface()->isServiceRegistered(busName).value(); }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments,
                      int timeoutMs) {
        QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, interface, method);
        message.setArguments(arguments);
        // A command reaches a running Zorvik or nothing; the bus must never start one for it.
        message.setAutoStartService(false);
        return bus_.call(message, QDBus::Block, timeoutMs);
    }

    Status run(const Call& request) {
        const QDBusMessage answer = call(interfaceName, request.method, request.arguments, request.timeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return done;
        // Zorvik may be gone before its answer to a quit got out.
        if (request.method == QLatin1String("Quit") && !running())
            return done;
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
            printError(QStringLiteral("Zorvik is not running in this session"));
            return notRunning;
        }
        printError(answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage());
        return failed;
    }

    std::optional<QVariantMap> properties() {
        const QDBusMessage answer = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("GetAll"), {interfaceName}, callTimeoutMs);
        if (answer.type() != QDBusMessage::ReplyMessage) {
            printError(QStringLiteral("cannot read the state of Zorvik: %1").arg(answer.errorMessage()));
            return std::nullopt;
        }
        return qdbus_cast<QVariantMap>(answer.arguments().value(0));
    }

private:
    QDBusConnection bus_;
};

QJsonObject statusJson(const QVariantMap& p) {
    const QString appearance = p.value(QStringLiteral("AppearanceForced")).toString();
    const QString lastError = p.value(QStringLiteral("LastError")).toString();
    return {
        {QStringLiteral("keepScreenOn"), p.value(QStringLiteral("KeepScreenOn")).toBool()},
        {QStringLiteral("keepWorking"), p.value(QStringLiteral("KeepWorking")).toBool()},
        {QStringLiteral("cafe"),
         QJsonObject{
             {QStringLiteral("active"), p.value(QStringLiteral("CafeActive")).toBool()},
             {QStringLiteral("remainingSeconds"),
              p.value(QStringLiteral("CafeRemainingSeconds")).toLongLong()},
             {QStringLiteral("status"), p.value(QStringLiteral("CafeStatus")).toString()},
         }},
        {QStringLiteral("presentation"), p.value(QStringLiteral("PresentationActive")).toBool()},
        {QStringLiteral("privacyBreak"), p.value(QStringLiteral("PrivacyBreakActive")).toBool()},
        {QStringLiteral("desktopIconsHidden"), p.value(QStringLiteral("DesktopIconsHidden")).toBool()},
        {QStringLiteral("appearance"), appearance.isEmpty() ? QJsonValue() : QJsonValue(appearance)},
        {QStringLiteral("lastError"), lastError.isEmpty() ? QJsonValue() : QJsonValue(lastError)},
        {QStringLiteral("recoveryPending"), p.value(QStringLiteral("RecoveryPending")).toBool()},
    };
}

QString statusText(const QVariantMap& p) {
    const auto onOff = [&p](const char* name) {
        return p.value(QString::fromLatin1(name)).toBool() ? QStringLiteral("on") : QStringLiteral("off");
    };
    const QString appearance = p.value(QStringLiteral("AppearanceForced")).toString();
    QString text;
    QTextStream out(&text);
    out << "Keep screen on:     " << onOff("KeepScreenOn") << '\n'
        << "Keep working:       " << onOff("KeepWorking") << '\n'
        << "Cafe mode:          " << onOff("CafeActive") << " ("
        << p.value(QStringLiteral("CafeStatus")).toString() << ")\n"
        << "Presentation mode:  " << onOff("PresentationActive") << '\n'
        << "Privacy break:      " << onOff("PrivacyBreakActive") << '\n'
        << "Desktop icons:      "
        << (p.value(QStringLiteral("DesktopIconsHidden")).toBool() ? "hidden" : "shown") << '\n'
        << "Appearance:         "
        << (appearance.isEmpty() ? QStringLiteral("system") : QStringLiteral("forced ") + appearance) << '\n';
    if (p.value(QStringLiteral("RecoveryPending")).toBool())
        out << "Recovery:           pending (the panel's 安全還原 or 清除紀錄)\n";
    const QString lastError = p.value(QStringLiteral("LastError")).toString();
    if (!lastError.isEmpty())
        out << "Last error:         "
            << QString(lastError).replace(QLatin1Char('\n'), QStringLiteral("\n                    "))
            << '\n';
    return text;
}

// The call a command stands for; usage errors are printed and give nullopt.
std::optional<Call> callFor(const QStringList& words) {
    const QString command = words.value(0);
    const QString argument = words.value(1);
    const auto misuse = [&](const QString& expected) -> std::optional<Call> {
        printError(QStringLiteral("usage: zorvik %1 %2 (see zorvik --help)").arg(command, expected));
        return std::nullopt;
    };
    const auto onOff = [&](const char* method) -> std::optional<Call> {
        if (words.size() != 2 || (argument != QLatin1String("on") && argument != QLatin1String("off")))
            return misuse(QStringLiteral("on|off"));
        return Call{QString::fromLatin1(method), {argument == QLatin1String("on")}};
    };
    if (command == QLatin1String("screen"))
        return onOff("SetKeepScreenOn");
    if (command == QLatin1String("work"))
        return onOff("SetKeepWorking");
    if (command == QLatin1String("present"))
        return onOff("SetPresentation");
    if (command == QLatin1String("cafe")) {
        if (words.size() > 2)
            return misuse(QStringLiteral("[MINUTES]|off"));
        if (argument == QLatin1String("off"))
            return Call{QStringLiteral("EndCafe"), {}};
        bool number = true;
        const uint minutes = argument.isEmpty() ? 0 : argument.toUInt(&number);
        if (!number || (!argument.isEmpty() && minutes == 0)) {
            printError(QStringLiteral("\"%1\" is not a valid duration: cafe mode runs for 30, 60, 120 or "
                                      "240 minutes (usage: zorvik cafe [MINUTES]|off)")
                           .arg(argument));
            return std::nullopt;
        }
        return Call{QStringLiteral("StartCafe"), {QVariant::fromValue(minutes)}};
    }
    if (command == QLatin1String("break")) {
        if (words.size() == 1)
            return Call{QStringLiteral("StartPrivacyBreak"), {}, privacyCallTimeoutMs};
        if (words.size() == 2 && argument == QLatin1String("off"))
            return Call{QStringLiteral("EndPrivacyBreak"), {}};
        return misuse(QStringLiteral("[off]"));
    }
    if (command == QLatin1String("desktop")) {
        if (words.size() != 2 || (argument != QLatin1String("hide") && argument != QLatin1String("show")))
            return misuse(QStringLiteral("hide|show"));
        return Call{QStringLiteral("SetDesktopIconsHidden"), {argument == QLatin1String("hide")}};
    }
    if (command == QLatin1String("appearance")) {
        if (words.size() == 2 && argument == QLatin1String("system"))
            return Call{QStringLiteral("RestoreAppearance"), {}};
        if (words.size() == 2 && (argument == QLatin1String("light") || argument == QLatin1String("dark")))
            return Call{QStringLiteral("ForceAppearance"), {argument}};
        return misuse(QStringLiteral("light|dark|system"));
    }
    if (command == QLatin1String("panel") && words.size() == 1)
        return Call{QStringLiteral("ShowPanel"), {}};
    if (command == QLatin1String("quit") && words.size() == 1)
        return Call{QStringLiteral("Quit"), {}};
    if (commandNames.contains(command))
        return misuse(QString());
    printError(QStringLiteral("unknown command \"%1\" (see zorvik --help)").arg(command));
    return std::nullopt;
}

// How many arguments from `index` on are one of the toolkit's own options (with its value), which
// the application object takes for itself; 0 for anything else. Qt takes them with one dash or two.
int toolkitOptionLength(const QStringList& arguments, int index) {
    static const QStringList flags =
        QStringLiteral("reverse nograb dograb testability sync widgetcount").split(QLatin1Char(' '));
    static const QStringList withValue =
        QStringLiteral(
            "platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowicon "
            "icon qwindowtitle title session display name style stylesheet qmljsdebugger")
            .split(QLatin1Char(' '));
    QString argument = arguments.at(index);
    if (!argument.startsWith(QLatin1Char('-')))
        return 0;
    argument.remove(0, argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (flags.contains(argument))
        return 1;
    // -qmljsdebugger=port:…, -style=fusion
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    if (argument.contains(QLatin1Char('=')) && withValue.contains(name))
        return 1;
    if (withValue.contains(argument) && index + 1 < arguments.size())
        return 2;
    return 0;
}

QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList rest{arguments.value(0)};
    for (int i = 1; i < arguments.size();) {
        const int length = toolkitOptionLength(arguments, i);
        if (length == 0)
            rest << arguments.at(i++);
        else
            i += length;
    }
    return rest;
}

// A negative number is a command's argument (`cafe -5`), not a cluster of short options.
bool looksLikeNegativeNumber(const QString& argument) {
    return argument.size() > 1 && argument.at(0) == QLatin1Char('-') &&
           (argument.at(1).isDigit() || argument.at(1) == QLatin1Char('.'));
}

} // namespace

bool isCommand(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Anything besides the toolkit's own options is a command, or an option that is not
    // understood: it is answered here and never starts Zorvik.
    return withoutToolkitOptions(arguments).size() > 1;
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(commandList));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With status: print one JSON object."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands above."),
                                 QStringLiteral("<command> [argument]"));
    // Negative numbers stand in the list as placeholders while the parser looks for options.
    QStringList arguments = withoutToolkitOptions(app.arguments());
    QHash<QString, QString> negatives; // placeholder -> the argument
    for (int i = 1; i < arguments.size() && arguments.at(i) != QLatin1String("--"); ++i) {
        if (looksLikeNegativeNumber(arguments.at(i))) {
            const QString placeholder = QStringLiteral("\x01negative-%1").arg(i);
            negatives.insert(placeholder, arguments.at(i));
            arguments[i] = placeholder;
        }
    }
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return usage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(done);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    QStringList words = parser.positionalArguments();
    for (QString& word : words)
        word = negatives.value(word, word);
    if (words.isEmpty()) {
        printError(QStringLiteral("which command? (see zorvik --help)"));
        return usage;
    }
    const bool status = words.first() == QLatin1String("status");
    if (status && words.size() != 1) {
        printError(QStringLiteral("usage: zorvik status [--json]"));
        return usage;
    }
    if (!status && parser.isSet(json)) {
        printError(QStringLiteral("--json goes with status only"));
        return usage;
    }
    std::optional<Call> call;
    if (!status && !(call = callFor(words)))
        return usage;

    Client client;
    if (const Status reached = client.reach(); reached != done)
        return reached;
    if (call)
        return client.run(*call);

    const std::optional<QVariantMap> properties = client.properties();
    if (!properties)
        return failed;
    QTextStream out(stdout);
    if (parser.isSet(json))
        out << QString::fromUtf8(QJsonDocument(statusJson(*properties)).toJson(QJsonDocument::Indented));
    else
        out << statusText(*properties);
    return done;
}

} // namespace zorvik::commandline
