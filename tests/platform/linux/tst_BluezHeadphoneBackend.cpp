// SPDX-License-Identifier: GPL-3.0-or-later
// BluezHeadphoneBackend against dbusmock's bluez5 template on a private dbus-daemon standing in for
// the system bus. One bus for the whole run (the default-constructed backend's system bus connection
// lives as long as the process); the mock is reset before every test.
//
// The template needs two fix-ups per device: the class given when pairing never reaches the Class
// property, and its Connect and Disconnect do not change Connected. Both are put right through the
// org.freedesktop.DBus.Mock interface.

#include "DBusTestBus.h"

#include "platform/linux/BluezHeadphoneBackend.h"

#include "core/HeadphoneFailure.h"

#include <QCoroTask>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zorvik {
// QTest calls this overload, found by argument-dependent lookup in namespace zorvik, to print a
// headphone when a QCOMPARE fails, as id, quoted name and connection state. QTest::toString hands
// back a newly allocated copy that the framework frees.
char* toString(const PairedHeadphone& headphone) {
    return QTest::toString(
        QStringLiteral("%1 \"%2\" %3")
            .arg(headphone.id, headphone.name,
                 headphone.connected ? QStringLiteral("connected") : QStringLiteral("disconnected")));
}
} // namespace zorvik

using namespace zorvik;
using namespace zorvik::testing;
using OptionalHeadphone = std::optional<PairedHeadphone>;
using Headphones = QList<PairedHeadphone>;

Q_DECLARE_METATYPE(OptionalHeadphone)

namespace zorvik {
char* toString(const OptionalHeadphone& headphone) {
    // A missing value is printed as "(none)". qstrdup allocates it too, because QTest frees
    // whatever a toString returns.
    return headphone ? toString(*headphone) : qstrdup("(none)");
}
} // namespace zorvik

namespace {

// What a backend task ends with, its failure thrown here: QCoro::waitFor never returns from a task
// that threw, so the failure is caught inside the awaited task.
template <typename T> T finished(QCoro::Task<T> task) {
    // Holds whatever the awaited task threw, so it can be thrown again outside QCoro::waitFor.
    std::exception_ptr failure;
    // std::optional<void> cannot exist, so a void task records its success as a bool.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value = true;
            } else {
                value = co_await std::move(task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }());
    // The task's own exception is thrown again here, so a caller sees the same HeadphoneFailure it
    // would see by awaiting the task directly.
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

const QString bluez = QStringLiteral("org.bluez");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Classes of device: major class 4 (audio/video) with the minor class in bits 2 to 7, and the
// service bits real devices carry.
constexpr uint headsetClass = 0x200404;
// Each class puts the major class in bits 8 to 12 and the minor class in bits 2 to 7. The rows
// below expect hands-free and headset to be listed and the loudspeaker not.
constexpr uint handsFreeClass = 0x200408;
constexpr uint headphonesClass = 0x240418;
constexpr uint loudspeakerClass = 0x240414;
// Bits 8 to 12 give a major class other than 4, so this device is not audio/video at all.
constexpr uint phoneClass = 0x5a020c;

// Connect and Disconnect as a real device answers them: Connected follows.
QString settingConnected(bool connected) {
    // This is Python that the mock runs as the body of the method. UpdateProperties sets Connected
    // on org.bluez.Device1 the way a real device's link would change.
    return QStringLiteral("self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(%1)})")
        .arg(connected ? QStringLiteral("True") : QStringLiteral("False"));
}

// Returns the description of a HeadphoneFailure thrown by the operation, or "(no failure)" when
// nothing is thrown. Any other exception passes straight through to the test.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const HeadphoneFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class TestBluezHeadphoneBackend : public QObject {
    Q_OBJECT

private:
    DBusTestBus bus_{DBusTestBus::Kind::system};
    // The mock's process id. aHungBluezKeepsTheMainThreadRunning stops and resumes it with
    // signals, and withoutBluez ends it.
    qint64 mockPid_ = 0;

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(bluez, path, interface, method);
        message.setArguments(arguments);
        // The call blocks for at most 10 seconds, so a mock that never answers fails the test
        // instead of hanging it.
        return bus_.connection().call(message, QDBus::Block, 10000);
    }

    bool mockCall(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
        const QDBusMessage reply = call(path, interface, method, arguments);
        // An error reply, or no reply before the timeout, is logged with the method name and
        // counted as failure.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
            return false;
        }
        return true;
    }

    bool addAdapter(const QString& name, bool powered = true) {
        // Short-circuit order matters here. The Powered update runs only when the adapter was
        // added and is meant to be off, and a powered adapter skips it entirely.
        return mockCall(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("AddAdapter"),
                        {name, QStringLiteral("zorvik-test")}) &&
               (powered || update(QStringLiteral("/org/bluez/") + name, QStringLiteral("org.bluez.Adapter1"),
                                  {{QStringLiteral("Powered"), false}}));
    }

    bool update(const QString& path, const QString& interface, const QVariantMap& properties) {
        return mockCall(path, mockInterface, QStringLiteral("UpdateProperties"), {interface, properties});
    }

    // A device on the adapter, with its properties fixed up as given (Class, Icon, Alias, Name,
    // Connected) and Connect and Disconnect that change Connected. Returns its object path.
    QString addDevice(const QString& adapter, const QString& address, const QString& name, uint deviceClass,
                      bool paired = true, QVariantMap properties = {}) {
        // AddDevice returns the new device's object path as its first argument.
        const QDBusMessage added = call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"),
                                        QStringLiteral("AddDevice"), {adapter, address, name});
        if (added.type() != QDBusMessage::ReplyMessage)
            return {};
        const QString path = added.arguments().value(0).toString();
        // Pairing is skipped for unpaired rows, so the device exists on the bus but is not paired.
        if (paired && !mockCall(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"),
                                QStringLiteral("PairDevice"), {adapter, address, int(deviceClass)}))
            return {};
        // Class is inserted last, so it overrides any Class the caller put in properties. This is
        // the first of the two fix-ups, because PairDevice's class never reaches the property.
        properties.insert(QStringLiteral("Class"), deviceClass);
        // Connect and Disconnect are installed here. A test that later calls addMethod for the
        // same name replaces them, as refusedRequestNamesTheError and slowDisconnect do.
        if (!update(path, deviceInterface, properties) ||
            !addMethod(path, QStringLiteral("Connect"), settingConnected(true)) ||
            !addMethod(path, QStringLiteral("Disconnect"), settingConnected(false)))
            return {};
        return path;
    }

    bool addMethod(const QString& path, const QString& method, const QString& code) {
        // The two empty strings are the method's input and output signatures, so the mocked method
        // takes no arguments and returns nothing.
        return mockCall(path, mockInterface, QStringLiteral("AddMethod"),
                        {deviceInterface, method, QString(), QString(), code});
    }

    // Counts the calls the bus saw to that method on that path. The tests use this to check that
    // the backend skipped a call or made it only once.
    int calls(const QString& path, const QString& method) { return bus_.methodCalls(bluez, path, method); }

    bool connectedOnBus(const QString& path) {
        const QDBusMessage reply =
            call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {deviceInterface, QStringLiteral("Connected")});
        // An error reply has no arguments, so it reads as false, the same as "not connected".
        return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        // Everything after this needs the private bus, so a bus that fails to start stops the
        // whole run.
        QVERIFY2(bus_.start(&error), qPrintable(error));
        // Before anything opens the system bus, so that the default backend finds this one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toUtf8());
        // A return of 0 means the mock failed to start. waitForMocks then waits for it before any
        // test runs.
        mockPid_ = bus_.startMock(QStringLiteral("bluez5"), bluez, &error);
        QVERIFY2(mockPid_ != 0, qPrintable(error));
        QVERIFY2(bus_.waitForMocks(&error), qPrintable(error));
    }

    void init() {
        // Reset clears the adapters and devices the last test added. Once withoutBluez has stopped
        // the mock, no one owns the name, so there is nothing left to reset.
        if (bus_.hasOwner(bluez))
            QVERIFY(mockCall(QStringLiteral("/"), mockInterface, QStringLiteral("Reset"), {}));
    }

    void cleanupTestCase() { bus_.stop(); }

    void whichDevicesCount_data() {
        QTest::addColumn<uint>("deviceClass");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("listed");

        QTest::newRow("headset") << headsetClass << QString() << true << true;
        QTest::newRow("hands-free") << handsFreeClass << QString() << true << true;
        QTest::newRow("headphones") << headphonesClass << QString() << true << true;
        // This is headphonesClass with everything above bit 12 cleared (0x240418 becomes
        // 0x000418). Only the major and minor class decide the result.
        QTest::newRow("headphones without service bits") << 0x000418u << QString() << true << true;
        // Major class 4 alone is not enough: the loudspeaker's minor class is outside the ones
        // that count.
        QTest::newRow("loudspeaker") << loudspeakerClass << QString() << true << false;
        QTest::newRow("phone") << phoneClass << QString() << true << false;
        // Only paired devices are listed, even when the class counts.
        QTest::newRow("headphones, not paired") << headphonesClass << QString() << false << false;
        // The class decides where there is one, whatever the icon says.
        QTest::newRow("loudspeaker with a headset icon")
            << loudspeakerClass << QStringLiteral("audio-headset") << true << false;
        // No class (Bluetooth LE): the icon decides.
        QTest::newRow("no class, headphones icon")
            << 0u << QStringLiteral("audio-headphones") << true << true;
        QTest::newRow("no class, headset icon") << 0u << QStringLiteral("audio-headset") << true << true;
        QTest::newRow("no class, audio card icon") << 0u << QStringLiteral("audio-card") << true << false;
        // With neither a class nor an icon, nothing marks the device as headphones.
        QTest::newRow("no class, no icon") << 0u << QString() << true << false;
    }

    void whichDevicesCount() {
        QFETCH(uint, deviceClass);
        QFETCH(QString, icon);
        QFETCH(bool, paired);
        QFETCH(bool, listed);

        QVERIFY(addAdapter(QStringLiteral("hci0")));
        // The address is given in upper case, and the expected id below is its lower-case form.
        QVERIFY(!addDevice(QStringLiteral("hci0"), QStringLiteral("00:1B:66:0A:0B:0C"),
                           QStringLiteral("Device"), deviceClass, paired, {{QStringLiteral("Icon"), icon}})
                     .isEmpty());
        // Each test builds its own backend on the test bus after the devices exist, so nothing it
        // holds carries over from another test.
        BluezHeadphoneBackend backend(bus_.connection());
        const Headphones expected =
            listed ? Headphones{{QStringLiteral("00:1b:66:0a:0b:0c"), QStringLiteral("Device"), false}}
                   : Headphones{};
        QCOMPARE(finished(backend.pairedHeadphones()), expected);
    }

    void orderNamesAndDuplicates() {
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        QVERIFY(addAdapter(QStringLiteral("hci1")));
        const QString hci0 = QStringLiteral("hci0");
        // Named by the alias the user gave, over the remote name.
        QVERIFY(!addDevice(hci0, QStringLiteral("00:1B:66:00:00:CC"), QStringLiteral("WH-1000XM4"),
                           headphonesClass, true, {{QStringLiteral("Alias"), QStringLiteral("Office")}})
                     .isEmpty());
        // No remote name: BlueZ's alias is the address, which is no name.
        QVERIFY(!addDevice(hci0, QStringLiteral("00:1B:66:00:00:AA"), QStringLiteral("x"), headsetClass, true,
                           {{QStringLiteral("Alias"), QStringLiteral("00-1B-66-00-00-AA")},
                            {QStringLiteral("Name"), QString()},
                            {QStringLiteral("Connected"), true}})
                     .isEmpty());
        // The same headphones known to the second adapter: listed once, as the first adapter has them.
        QVERIFY(!addDevice(QStringLiteral("hci1"), QStringLiteral("00:1B:66:00:00:AA"),
                           QStringLiteral("Second adapter's copy"), headsetClass)
                     .isEmpty());
        QVERIFY(!addDevice(hci0, QStringLiteral("00:1b:66:00:00:bb"), QStringLiteral("Buds"), handsFreeClass)
                     .isEmpty());

        BluezHeadphoneBackend backend(bus_.connection());
        // The order is by ascending id. It matches neither the order the devices were added (cc,
        // aa, bb) nor the order of their names. The aa entry gets the fallback name, because its
        // alias only repeats the address and its Name is empty. It is also connected, as hci0's
        // copy is, so hci1's copy changes nothing.
        const Headphones expected{
            {QStringLiteral("00:1b:66:00:00:aa"), QStringLiteral("Paired headphones"), true},
            {QStringLiteral("00:1b:66:00:00:bb"), QStringLiteral("Buds"), false},
            {QStringLiteral("00:1b:66:00:00:cc"), QStringLiteral("Office"), false},
        };
        QCOMPARE(finished(backend.pairedHeadphones()), expected);
        // selectedHeadphone finds a listed device by its lower-case id and returns the same entry
        // the list holds.
        QCOMPARE(finished(backend.selectedHeadphone(QStringLiteral("00:1b:66:00:00:aa"))),
                 OptionalHeadphone(expected[0]));
        // Ids are compared exactly, in their lower-case form.
        QCOMPARE(finished(backend.selectedHeadphone(QStringLiteral("00:1B:66:00:00:AA"))),
                 OptionalHeadphone());
    }

    // A chosen device whose class no longer counts is found by address among the paired devices:
    // it can still be disconnected, but a connect looks at headphones only.
    void choiceThatNoLongerCounts() {
        // Both devices are loudspeakers, so neither is listed. Only the first is paired.
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        const QString id = QStringLiteral("00:1b:66:00:00:dd");
        const QString path =
            addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("x"), loudspeakerClass, true,
                      {{QStringLiteral("Alias"), QStringLiteral("00-1B-66-00-00-DD")},
                       {QStringLiteral("Name"), QString()}});
        QVERIFY(!path.isEmpty());
        QVERIFY(!addDevice(QStringLiteral("hci0"), QStringLiteral("00:1B:66:00:00:EE"),
                           QStringLiteral("Not paired"), loudspeakerClass, false)
                     .isEmpty());

        BluezHeadphoneBackend backend(bus_.connection());
        // The paired loudspeaker does not count as headphones, so the list is empty.
        QCOMPARE(finished(backend.pairedHeadphones()), Headphones{});
        // It is still found by address, under the fallback name for a chosen device that has no
        // usable name of its own. That string is not the one orderNamesAndDuplicates expects for a
        // listed device.
        QCOMPARE(finished(backend.selectedHeadphone(id)),
                 OptionalHeadphone({id, QStringLiteral("已選擇的耳機"), false}));
        // A device that is not paired is not found even by its address.
        QCOMPARE(finished(backend.selectedHeadphone(QStringLiteral("00:1b:66:00:00:ee"))),
                 OptionalHeadphone());

        // The backend refuses before it reaches the bus, as the zero Connect count below shows.
        QCOMPARE(describe([&] { finished(backend.requestConnection(id, true)); }),
                 BluezHeadphoneBackend::noLongerSupported);
        QCOMPARE(calls(path, QStringLiteral("Connect")), 0);

        // Connected is set through the mock, so the device has a link for the disconnect to find.
        QVERIFY(update(path, deviceInterface, {{QStringLiteral("Connected"), true}}));
        QCOMPARE(describe([&] { finished(backend.requestConnection(id, false)); }),
                 QStringLiteral("(no failure)"));
        QCOMPARE(finished(backend.readBackAfterRequest(id, false)),
                 OptionalHeadphone({id, QStringLiteral("已選擇的耳機"), false}));
    }

    void connectAndDisconnect() {
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        const QString id = QStringLiteral("00:1b:66:00:00:01");
        const QString path =
            addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("Studio"), headphonesClass);
        QVERIFY(!path.isEmpty());
        BluezHeadphoneBackend backend(bus_.connection());

        // The installed Connect sets Connected, which connectedOnBus then reads back from the bus.
        finished(backend.requestConnection(id, true));
        QVERIFY(connectedOnBus(path));
        QCOMPARE(finished(backend.readBackAfterRequest(id, true)),
                 OptionalHeadphone({id, QStringLiteral("Studio"), true}));
        // Already connected: no second call.
        finished(backend.requestConnection(id, true));
        // Two connect requests made one Connect call, because the second found the device already
        // connected.
        QCOMPARE(calls(path, QStringLiteral("Connect")), 1);

        finished(backend.requestConnection(id, false));
        QVERIFY(!connectedOnBus(path));
        QCOMPARE(finished(backend.readBackAfterRequest(id, false)),
                 OptionalHeadphone({id, QStringLiteral("Studio"), false}));
        QCOMPARE(calls(path, QStringLiteral("Disconnect")), 1);
        // A disconnect looks only at connected devices.
        QCOMPARE(describe([&] { finished(backend.requestConnection(id, false)); }),
                 BluezHeadphoneBackend::noLongerSupported);
        QCOMPARE(calls(path, QStringLiteral("Disconnect")), 1);
        // Nothing of the kind at all.
        QCOMPARE(
            describe([&] { finished(backend.requestConnection(QStringLiteral("00:1b:66:00:00:99"), true)); }),
            BluezHeadphoneBackend::noLongerSupported);
    }

    void adapterOff_data() {
        QTest::addColumn<bool>("connect");
        QTest::newRow("connect") << true;
        QTest::newRow("disconnect") << false;
    }

    void adapterOff() {
        QFETCH(bool, connect);
        // The adapter is added switched off.
        QVERIFY(addAdapter(QStringLiteral("hci0"), false));
        const QString id = QStringLiteral("00:1b:66:00:00:02");
        const QString path = addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("Studio"),
                                       headphonesClass, true, {{QStringLiteral("Connected"), !connect}});
        QVERIFY(!path.isEmpty());
        BluezHeadphoneBackend backend(bus_.connection());
        QCOMPARE(describe([&] { finished(backend.requestConnection(id, connect)); }),
                 BluezHeadphoneBackend::bluetoothOff);
        // Neither method was called, so the switched-off adapter is reported before any request
        // reaches the device.
        QCOMPARE(calls(path, QStringLiteral("Connect")) + calls(path, QStringLiteral("Disconnect")), 0);
    }

    void refusedRequestNamesTheError() {
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        const QString id = QStringLiteral("00:1b:66:00:00:03");
        const QString path =
            addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("Studio"), headphonesClass);
        QVERIFY(!path.isEmpty());
        // This replaces the Connect installed by addDevice with one that raises a D-Bus error.
        QVERIFY(addMethod(path, QStringLiteral("Connect"),
                          QStringLiteral("raise dbus.exceptions.DBusException('Page Timeout', "
                                         "name='org.bluez.Error.Failed')")));
        BluezHeadphoneBackend backend(bus_.connection());
        // The description names the D-Bus error name, not the error's message text.
        QCOMPARE(describe([&] { finished(backend.requestConnection(id, true)); }),
                 QStringLiteral("Bluetooth request failed (org.bluez.Error.Failed). Retry explicitly."));
        // The refused request left Connected false, and the read-back reports exactly that.
        QCOMPARE(finished(backend.readBackAfterRequest(id, true)),
                 OptionalHeadphone({id, QStringLiteral("Studio"), false}));
    }

    // BlueZ may answer Disconnect before the link is down: the read-back waits for it, but at most
    // four seconds.
    void slowDisconnect_data() {
        QTest::addColumn<QString>("disconnect");
        QTest::addColumn<bool>("connectedAfter");

        // GLib calls the lambda once after 1000 ms. UpdateProperties returns None, so "None and
        // False" is falsy and the timeout is not repeated.
        QTest::newRow("lets go after a second")
            << QStringLiteral("from gi.repository import GLib; GLib.timeout_add(1000, lambda s=self: "
                              "s.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(False)}) "
                              "and False)")
            << false;
        // Other properties change on the way, in bursts of three every 30 ms, as BlueZ sends them.
        QTest::newRow("lets go after bursts of other changes")
            << QStringLiteral("from gi.repository import GLib\n"
                              "def burst(s=self, left=[30]):\n"
                              "    for rssi in (-60, -61, -62):\n"
                              "        s.UpdateProperties('org.bluez.Device1', {'RSSI': dbus.Int16(rssi)})\n"
                              "    left[0] -= 1\n"
                              "    return left[0] > 0\n"
                              "GLib.timeout_add(30, burst)\n"
                              "GLib.timeout_add(1000, lambda s=self: s.UpdateProperties('org.bluez.Device1', "
                              "{'Connected': dbus.Boolean(False)}) and False)")
            << false;
        // "pass" returns at once and never clears Connected, so the read-back must give up and
        // report the device as still connected.
        QTest::newRow("never lets go") << QStringLiteral("pass") << true;
    }

    void slowDisconnect() {
        QFETCH(QString, disconnect);
        // The default argument left=[30] is a counter that survives between calls. burst returns
        // true while left[0] is above 0, so it runs 30 times, every 30 ms, and its last three RSSI
        // changes come at about 900 ms. That is before Connected goes false at 1000 ms.
        QFETCH(bool, connectedAfter);

        QVERIFY(addAdapter(QStringLiteral("hci0")));
        const QString id = QStringLiteral("00:1b:66:00:00:04");
        const QString path = addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("Studio"),
                                       headphonesClass, true, {{QStringLiteral("Connected"), true}});
        QVERIFY(!path.isEmpty());
        // This replaces addDevice's Disconnect, which would have cleared Connected at once.
        QVERIFY(addMethod(path, QStringLiteral("Disconnect"), disconnect));
        BluezHeadphoneBackend backend(bus_.connection());

        finished(backend.requestConnection(id, false));
        // The timer starts after the request returns, so it measures only the read-back's wait.
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(finished(backend.readBackAfterRequest(id, false)),
                 OptionalHeadphone({id, QStringLiteral("Studio"), connectedAfter}));
        // A device still connected at the end means the read-back gave up, and it must have waited
        // at least disconnectReadBackMs before doing so.
        if (connectedAfter)
            QVERIFY2(waited.elapsed() >= BluezHeadphoneBackend::disconnectReadBackMs,
                     "gave up before the read-back time was over");
        else
            QVERIFY(!connectedOnBus(path));
    }

    // The shell connects and disconnects from a task on the main thread, with a backend on the system
    // bus: the event loop keeps running while BlueZ answers.
    void worksFromTasksOnTheMainThread() {
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        const QString id = QStringLiteral("00:1b:66:00:00:05");
        const QString path =
            addDevice(QStringLiteral("hci0"), id.toUpper(), QStringLiteral("Studio"), headphonesClass);
        QVERIFY(!path.isEmpty());

        OptionalHeadphone afterConnect;
        OptionalHeadphone afterDisconnect;
        QString failure;
        int ticks = 0;
        // The 1 ms timer counts ticks only while the event loop is running, so the count shows
        // whether the awaits below blocked the thread.
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
        heartbeat.start(1);
        const auto requests = [&]() -> QCoro::Task<> {
            try {
                // A default-constructed backend opens the system bus, which
                // DBUS_SYSTEM_BUS_ADDRESS points at the test bus since initTestCase.
                BluezHeadphoneBackend backend;
                co_await backend.requestConnection(id, true);
                afterConnect = co_await backend.readBackAfterRequest(id, true);
                co_await backend.requestConnection(id, false);
                afterDisconnect = co_await backend.readBackAfterRequest(id, false);
            } catch (const HeadphoneFailure& caught) {
                failure = caught.description();
            }
        };
        QCoro::Task<> task = requests();
        // This is read after the task was created, so only ticks during waitFor's loop count
        // toward the check.
        const int ticksAtStart = ticks;
        QCoro::waitFor(task);
        QCOMPARE(failure, QString());
        QCOMPARE(afterConnect, OptionalHeadphone({id, QStringLiteral("Studio"), true}));
        QCOMPARE(afterDisconnect, OptionalHeadphone({id, QStringLiteral("Studio"), false}));
        QCOMPARE(calls(path, QStringLiteral("Connect")), 1);
        QCOMPARE(calls(path, QStringLiteral("Disconnect")), 1);
        QVERIFY2(ticks > ticksAtStart, "the event loop did not run while the requests waited");
    }

    // BlueZ without an adapter is no Bluetooth either; one adapter, even switched off, is.
    void bluetoothWithoutAnAdapter() {
        BluezHeadphoneBackend backend(bus_.connection());
        // This first read with no adapter is what makes hasBluetooth report false right after.
        QCOMPARE(finished(backend.pairedHeadphones()), Headphones{});
        QVERIFY(!backend.hasBluetooth());
        // A switched-off adapter still counts as Bluetooth once the next read sees it.
        QVERIFY(addAdapter(QStringLiteral("hci0"), false));
        QCOMPARE(finished(backend.pairedHeadphones()), Headphones{});
        QVERIFY(backend.hasBluetooth());
    }

    // A BlueZ that takes the call and never answers (its process stopped) holds up no thread: the
    // read is under way once the call returns, and ends by itself after its bound with nothing.
    void aHungBluezKeepsTheMainThreadRunning() {
        QVERIFY(addAdapter(QStringLiteral("hci0")));
        QVERIFY(!addDevice(QStringLiteral("hci0"), QStringLiteral("00:1B:66:00:00:06"),
                           QStringLiteral("Studio"), headphonesClass)
                     .isEmpty());
        BluezHeadphoneBackend backend(bus_.connection());
        // SIGSTOP freezes the mock, so the bus accepts the calls but nothing ever answers them.
        QVERIFY(::kill(pid_t(mockPid_), SIGSTOP) == 0);
        QElapsedTimer clock;
        clock.start();
        auto pending = backend.pairedHeadphones();
        // This is measured before awaiting, to show that creating the task returned without
        // waiting on BlueZ.
        const qint64 returnedAfter = clock.elapsed();
        const Headphones read = finished(std::move(pending));
        const qint64 endedAfter = clock.elapsed();
        // The mock is resumed before any check, because a failing QVERIFY returns early and would
        // otherwise leave it stopped for later tests.
        QVERIFY(::kill(pid_t(mockPid_), SIGCONT) == 0);
        QVERIFY2(returnedAfter < 100, qPrintable(QString::number(returnedAfter)));
        QCOMPARE(read, Headphones{});
        // The read must end with an empty list within readTimeoutMs, plus one second of slack.
        QVERIFY2(endedAfter < BluezHeadphoneBackend::readTimeoutMs + 1000,
                 qPrintable(QString::number(endedAfter)));
    }

    // Last: stops the mock. Without BlueZ there is nothing to list or switch.
    void withoutBluez() {
        // This runs last because no test after it could use BlueZ. init skips its Reset from now
        // on.
        QVERIFY(bus_.stopMock(mockPid_));
        BluezHeadphoneBackend backend(bus_.connection());
        // A new backend reports Bluetooth before any read. hasBluetooth follows the latest
        // pairedHeadphones read, which here finds no BlueZ.
        QVERIFY(backend.hasBluetooth());
        QCOMPARE(finished(backend.pairedHeadphones()), Headphones{});
        QVERIFY(!backend.hasBluetooth());
        QCOMPARE(finished(backend.selectedHeadphone(QStringLiteral("00:1b:66:00:00:05"))),
                 OptionalHeadphone());
        // With no BlueZ, a connect fails with noLongerSupported, not with bluetoothOff.
        QCOMPARE(
            describe([&] { finished(backend.requestConnection(QStringLiteral("00:1b:66:00:00:05"), true)); }),
            BluezHeadphoneBackend::noLongerSupported);
    }
};

// Tests run under a QCoreApplication, whose event loop is the one that QCoro::waitFor and the
// heartbeat timer use.
QTEST_GUILESS_MAIN(TestBluezHeadphoneBackend)
#include "tst_BluezHeadphoneBackend.moc"
