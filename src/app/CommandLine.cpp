// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/InterfaceLanguage.h"
#include "core/WorkModesProductIdentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>

namespace zorvik::commandline {

namespace {

// These are the process exit codes and match the values listed in the help text.
enum Status { done = 0, failed = 1, usage = 2, notRunning = 3 };

// The running application's D-Bus name, object path and interface; every call in Client addresses
// these three.
const QString busName = WorkModesProductIdentity::bundleIdentifier;
const QString objectPath = QStringLiteral("/com/zorvik/WorkModes");
const QString interfaceName = QStringLiteral("com.zorvik.WorkModes1");

// Each call waits at most this long; a privacy break waits for its lock request as well.
constexpr int callTimeoutMs = 10000;
constexpr int privacyCallTimeoutMs = 30000;

// The Chinese source text is the translation key in context "CommandLine", so the printed list
// follows the installed interface language.
QString commandList() {
    return QCoreApplication::translate("CommandLine", R"(在這個工作階段執行的 Zorvik 可用的指令：
  status [--json]          每個模式的狀態（--json：一個 JSON 物件）
  screen on|off            讓螢幕保持亮著，或停止
  work on|off              讓背景工作不中斷，或停止
  cafe [MINUTES]           開始咖啡廳模式（30、60、120 或 240 分鐘；不給數字時用
                           儲存的時間）；這個數字會儲存為時間，與在面板上選擇相同
  cafe off                 結束咖啡廳模式（或重試還原它變更的設定）
  present on|off           進入或離開簡報模式
  break                    開始暫時離開（鎖定螢幕）
  break off                結束暫時離開
  desktop hide|show        隱藏或顯示桌面圖示
  appearance light|dark    指定淺色或深色外觀
  appearance system        把外觀交還給系統
  panel                    開啟控制面板
  quit                     結束 Zorvik，與面板的結束按鈕相同

不給指令時，啟動 Zorvik 本身（或開啟已在執行的那一個的面板）。
結束狀態：0 完成，1 被拒絕或失敗（原因寫在標準錯誤），
2 無法理解指令，3 這個工作階段沒有執行中的 Zorvik。)");
}

// %1 is the executable's file name and %2 the translated command list.
QString helpText(const QString& program) {
    return QCoreApplication::translate("CommandLine", R"(用法：%1 [選項] <指令> [引數]

%2

選項：
  -h, --help               顯示這份說明
  -v, --version            顯示版本資訊
  --json                   與 status 一起使用：輸出一個 JSON 物件
)")
        .arg(program, commandList());
}

// How many terminal columns a text takes: an East Asian wide character (Chinese, full-width
// punctuation) takes two.
qsizetype columns(const QString& text) {
    // Tests one UTF-16 code unit. A character outside the basic plane arrives as two surrogate
    // units, which are not in these ranges, so it counts as two columns of width 1.
    const auto wide = [](char16_t c) {
        return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
               (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
               (c >= 0xFFE0 && c <= 0xFFE6);
    };
    // Sums the columns. For example, "外觀：" has three wide characters (the full-width colon
    // included), which gives 6.
    return std::accumulate(text.begin(), text.end(), qsizetype(0),
                           [&wide](qsizetype width, QChar c) { return width + (wide(c.unicode()) ? 2 : 1); });
}

// The status's labels take 20 columns, so that the values stand in one column.
constexpr qsizetype labelColumns = 20;

// Pads the translated label to 20 columns, but always with at least one space. "外觀：" takes 6
// columns and gets 14 spaces; a label of 20 or more columns gets exactly one.
QString label(const char* text) {
    QString label = QCoreApplication::translate("CommandLine", text);
    return label + QString(std::max<qsizetype>(1, labelColumns - columns(label)), QLatin1Char(' '));
}

// Used only to tell a known command given wrong arguments (a usage hint) from an unknown word (an
// unknown-command error).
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

// Talks to the running Zorvik. Every call is asynchronous and bounded by the bus's own timeout,
// which answers NoReply once it has passed.
class Client {
public:
    // The session bus is fetched here but may be disconnected; reach checks that before any call
    // is made.
    Client() : bus_(QDBusConnection::sessionBus()) {}

    // notRunning with a message, or done.
    QCoro::Task<Status> reach() {
        if (!bus_.isConnected()) {
            printError(
                QCoreApplication::translate("CommandLine", "Zorvik 沒有在執行：沒有工作階段匯流排（%1）")
                    .arg(bus_.lastError().message()));
            co_return notRunning;
        }
        // Even with a connected bus, the name must currently have an owner, or the command ends
        // with notRunning (exit 3).
        const bool isRunning = co_await running();
        if (!isRunning) {
            printError(QCoreApplication::translate(
                           "CommandLine", "這個工作階段沒有執行中的 Zorvik（工作階段匯流排上沒有 %1）")
                           .arg(busName));
            co_return notRunning;
        }
        co_return done;
    }

    // Asks the bus daemon whether busName has an owner. An error reply or timeout also yields
    // false.
    QCoro::Task<bool> running() {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        message.setArguments({busName});
        const QDBusMessage answer = co_await send(message, callTimeoutMs);
        co_return (answer.type() == QDBusMessage::ReplyMessage && answer.arguments().value(0).toBool());
    }

    QCoro::Task<QDBusMessage> call(QString interface, QString method, QVariantList arguments, int timeoutMs) {
        QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, interface, method);
        message.setArguments(arguments);
        // A command reaches a running Zorvik or nothing; the bus must never start one for it.
        message.setAutoStartService(false);
        co_return co_await send(message, timeoutMs);
    }

    // Any ReplyMessage counts as success; the reply's arguments are not read.
    QCoro::Task<Status> run(Call request) {
        const QDBusMessage answer =
            co_await call(interfaceName, request.method, request.arguments, request.timeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            co_return done;
        // Zorvik may be gone before its answer to a quit got out.
        if (request.method == QLatin1String("Quit")) {
            // A failed Quit, for example a NoReply because the process exited first, counts as
            // done if the name no longer has an owner.
            const bool stillRunning = co_await running();
            if (!stillRunning)
                co_return done;
        }
        // With auto-start off, a name with no owner at call time gives this error, which maps to
        // exit 3 rather than 1.
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
            printError(QCoreApplication::translate("CommandLine", "這個工作階段沒有執行中的 Zorvik"));
            co_return notRunning;
        }
        // Prints the error's message, or its name when the message is empty.
        printError(answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage());
        co_return failed;
    }

    // Reads every property of interfaceName in one GetAll call. It prints the reason and returns
    // nullopt on any error reply or timeout.
    QCoro::Task<std::optional<QVariantMap>> properties() {
        const QVariantList arguments{interfaceName};
        const QDBusMessage answer = co_await call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("GetAll"), arguments, callTimeoutMs);
        if (answer.type() != QDBusMessage::ReplyMessage) {
            printError(QCoreApplication::translate("CommandLine", "無法讀取 Zorvik 的狀態：%1")
                           .arg(answer.errorMessage()));
            co_return std::nullopt;
        }
        // GetAll's a{sv} arrives as a QDBusArgument; qdbus_cast turns it into the map.
        co_return qdbus_cast<QVariantMap>(answer.arguments().value(0));
    }

private:
    // Sends without blocking and suspends the coroutine until a reply, error or timeout. On a
    // timeout, reply() is an error message rather than a reply.
    QCoro::Task<QDBusMessage> send(QDBusMessage message, int timeoutMs) {
        QDBusPendingCall pending = bus_.asyncCall(message, timeoutMs);
        co_await qCoro(pending).waitForFinished();
        co_return pending.reply();
    }

    QDBusConnection bus_;
};

// Maps the D-Bus property names to camelCase JSON keys. A missing property reads as false, 0 or an
// empty string, and an empty appearance or lastError becomes JSON null.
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
        return p.value(QString::fromLatin1(name)).toBool()
                   ? QCoreApplication::translate("CommandLine", "開啟")
                   : QCoreApplication::translate("CommandLine", "關閉");
    };
    const QString appearance = p.value(QStringLiteral("AppearanceForced")).toString();
    // Only "light" and "dark" are translated; any other non-empty value is shown as it came.
    QString forced;
    if (appearance == QLatin1String("light"))
        forced = QCoreApplication::translate("CommandLine", "淺色");
    else if (appearance == QLatin1String("dark"))
        forced = QCoreApplication::translate("CommandLine", "深色");
    else
        forced = appearance;
    QString text;
    QTextStream out(&text);
    out << label(QT_TRANSLATE_NOOP("CommandLine", "螢幕保持亮著：")) << onOff("KeepScreenOn") << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "背景工作不中斷：")) << onOff("KeepWorking") << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "咖啡廳模式："))
        << QCoreApplication::translate("CommandLine", "%1（%2）")
               .arg(onOff("CafeActive"), p.value(QStringLiteral("CafeStatus")).toString())
        << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "簡報模式：")) << onOff("PresentationActive") << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "暫時離開：")) << onOff("PrivacyBreakActive") << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "桌面圖示："))
        << (p.value(QStringLiteral("DesktopIconsHidden")).toBool()
                ? QCoreApplication::translate("CommandLine", "隱藏")
                : QCoreApplication::translate("CommandLine", "顯示"))
        << '\n'
        << label(QT_TRANSLATE_NOOP("CommandLine", "外觀："))
        << (appearance.isEmpty() ? QCoreApplication::translate("CommandLine", "跟隨系統")
                                 : QCoreApplication::translate("CommandLine", "指定為%1").arg(forced))
        << '\n';
    // This row is printed only when recovery is pending, so the plain status has a variable number
    // of lines.
    if (p.value(QStringLiteral("RecoveryPending")).toBool())
        out << label(QT_TRANSLATE_NOOP("CommandLine", "設定復原："))
            << QCoreApplication::translate("CommandLine", "尚未處理（面板的「安全還原」或「清除紀錄」）")
            << '\n';
    // Continuation lines of a multi-line error are indented 20 spaces, so they stay in the value
    // column.
    const QString lastError = p.value(QStringLiteral("LastError")).toString();
    if (!lastError.isEmpty())
        out << label(QT_TRANSLATE_NOOP("CommandLine", "上次的錯誤："))
            << QString(lastError).replace(QLatin1Char('\n'),
                                          QLatin1Char('\n') + QString(labelColumns, QLatin1Char(' ')))
            << '\n';
    return text;
}

// The call a command stands for; usage errors are printed and give nullopt.
std::optional<Call> callFor(const QStringList& words) {
    // value() returns an empty string past the end, so "argument" is empty for one-word commands.
    const QString command = words.value(0);
    const QString argument = words.value(1);
    // Prints "zorvik <command> <expected>" and yields nullopt, so each branch can return it
    // directly.
    const auto misuse = [&](const QString& expected) -> std::optional<Call> {
        printError(QCoreApplication::translate("CommandLine", "用法：zorvik %1 %2（請見 zorvik --help）")
                       .arg(command, expected));
        return std::nullopt;
    };
    // Requires exactly two words. The D-Bus argument is a bool: "on" sends true and "off" sends
    // false.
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
        // No number sends 0. A given argument must parse as a non-zero unsigned integer: "-5",
        // "abc" and "1.5" fail toUInt, "0" is rejected explicitly, and "45" is sent as is.
        bool number = true;
        const uint minutes = argument.isEmpty() ? 0 : argument.toUInt(&number);
        if (!number || (!argument.isEmpty() && minutes == 0)) {
            printError(QCoreApplication::translate(
                           "CommandLine", "「%1」不是有效的時間：咖啡廳模式執行 30、60、120 或 240 分鐘"
                                          "（用法：zorvik cafe [MINUTES]|off）")
                           .arg(argument));
            return std::nullopt;
        }
        // fromValue keeps the unsigned type, so the argument goes out as an unsigned 32-bit
        // integer.
        return Call{QStringLiteral("StartCafe"), {QVariant::fromValue(minutes)}};
    }
    if (command == QLatin1String("break")) {
        // Starting a break is the only call that uses the longer timeout.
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
    // panel and quit take no arguments. With extra words they fall through to the commandNames
    // check and get a usage hint.
    if (command == QLatin1String("panel") && words.size() == 1)
        return Call{QStringLiteral("ShowPanel"), {}};
    if (command == QLatin1String("quit") && words.size() == 1)
        return Call{QStringLiteral("Quit"), {}};
    if (commandNames.contains(command))
        return misuse(QString());
    // An unknown command yields nullopt like a misuse, which run turns into exit code 2.
    printError(
        QCoreApplication::translate("CommandLine", "不明的指令「%1」（請見 zorvik --help）").arg(command));
    return std::nullopt;
}

// How many arguments from `index` on are one of the toolkit's own options (with its value), which
// the application object takes for itself; 0 for anything else. Qt takes them with one dash or two.
int toolkitOptionLength(const QStringList& arguments, int index) {
    // Options that never take a value.
    static const QStringList flags =
        QStringLiteral("reverse nograb dograb testability sync widgetcount").split(QLatin1Char(' '));
    // Options whose value may follow as the next argument or after '='.
    static const QStringList withValue =
        QStringLiteral(
            "platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowicon "
            "icon qwindowtitle title session display name style stylesheet qmljsdebugger")
            .split(QLatin1Char(' '));
    QString argument = arguments.at(index);
    if (!argument.startsWith(QLatin1Char('-')))
        return 0;
    // Strips one or two leading dashes, so "-style" and "--style" both become "style".
    argument.remove(0, argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (flags.contains(argument))
        return 1;
    // -qmljsdebugger=port:…, -style=fusion
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    // "-style=fusion" has the name "style" and contains '=', so only this one argument is dropped.
    if (argument.contains(QLatin1Char('=')) && withValue.contains(name))
        return 1;
    // "--display :0" drops two arguments. A value-taking option in the last position matches
    // nothing here and is kept as a word.
    if (withValue.contains(argument) && index + 1 < arguments.size())
        return 2;
    return 0;
}

QStringList withoutToolkitOptions(const QStringList& arguments) {
    // argv[0] is always kept. For each later argument, either it is kept or it is skipped together
    // with its value.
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
    // "-5" and "-.5" match. "-" alone and "-v" do not, so real short options still reach the
    // parser.
    return argument.size() > 1 && argument.at(0) == QLatin1Char('-') &&
           (argument.at(1).isDigit() || argument.at(1) == QLatin1Char('.'));
}

// Sends the command, or reads and prints the status, and gives the process status.
QCoro::Task<int> answer(std::optional<Call> call, bool json) {
    Client client;
    const Status reached = co_await client.reach();
    // A bus or ownership failure returns before any command or status call is made.
    if (reached != done)
        co_return reached;
    // With a call, a command is sent; without one, the status is read and printed.
    if (call) {
        const Status ran = co_await client.run(*call);
        co_return ran;
    }
    const std::optional<QVariantMap> properties = co_await client.properties();
    if (!properties)
        co_return failed;
    QTextStream out(stdout);
    if (json)
        out << QString::fromUtf8(QJsonDocument(statusJson(*properties)).toJson(QJsonDocument::Indented));
    else
        out << statusText(*properties);
    co_return done;
}

} // namespace

// For example, "zorvik -platform xcb" leaves only the program name and gives false, while "zorvik
// status", "zorvik --help" or "zorvik --bogus" give true.
bool isCommand(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Anything besides the toolkit's own options is a command, or an option that is not
    // understood: it is answered here and never starts Zorvik.
    return withoutToolkitOptions(arguments).size() > 1;
}

int run(int argc, char** argv) {
    // A plain QCoreApplication, with no GUI, is enough to parse arguments, translate text and make
    // D-Bus calls.
    QCoreApplication app(argc, argv);
    // The answers in the desktop's language, as the panel's.
    installInterfaceLanguage(app);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOption(json);
    // Negative numbers stand in the list as placeholders while the parser looks for options.
    QStringList arguments = withoutToolkitOptions(app.arguments());
    // Maps each placeholder back to the original argument so it can be restored after parsing.
    QHash<QString, QString> negatives; // placeholder -> the argument
    // The scan stops at "--" because the parser takes everything after it as positional anyway.
    for (int i = 1; i < arguments.size() && arguments.at(i) != QLatin1String("--"); ++i) {
        if (looksLikeNegativeNumber(arguments.at(i))) {
            // The leading \x01 keeps the placeholder from starting with '-', so the parser takes
            // it as positional, and the index makes each placeholder unique. For "zorvik cafe -5",
            // the "-5" survives parsing and callFor then rejects it as a time.
            const QString placeholder = QStringLiteral("\x01negative-%1").arg(i);
            negatives.insert(placeholder, arguments.at(i));
            arguments[i] = placeholder;
        }
    }
    // Unknown options such as "--bogus" fail here and give exit code 2.
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return usage;
    }
    // The help is Zorvik's own text, so that it reads in the same language as the rest.
    if (parser.isSet(QStringLiteral("help"))) {
        // The program name shown is the executable's file name, without its directory.
        QTextStream(stdout) << helpText(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        return done;
    }
    // showVersion prints the version and exits the process, so control never comes back here.
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    QStringList words = parser.positionalArguments();
    // Puts back the negative numbers; words that are not placeholders are left unchanged.
    for (QString& word : words)
        word = negatives.value(word, word);
    // For example, "zorvik --json" alone parses cleanly but names no command.
    if (words.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "要執行哪個指令？（請見 zorvik --help）"));
        return usage;
    }
    const bool status = words.first() == QLatin1String("status");
    if (status && words.size() != 1) {
        printError(QCoreApplication::translate("CommandLine", "用法：zorvik status [--json]"));
        return usage;
    }
    if (!status && parser.isSet(json)) {
        printError(QCoreApplication::translate("CommandLine", "--json 只能與 status 一起使用"));
        return usage;
    }
    std::optional<Call> call;
    // callFor has already printed why the command was rejected.
    if (!status && !(call = callFor(words)))
        return usage;

    // The client has nothing else to do meanwhile: this is its one event loop, not a nested one.
    return QCoro::waitFor(answer(call, parser.isSet(json)));
}

} // namespace zorvik::commandline
