// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HeadphoneFailure.h"
#include "core/HeadphoneSelectionStore.h"
#include "core/HeadphoneSwitchController.h"
#include "core/InMemoryUserDefaults.h"

#include "FakeHeadphoneBackend.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zorvik;
using zorvik::testing::FakeHeadphoneBackend;
using Status = HeadphoneStatus;
using Controller = HeadphoneSwitchController;
using OptionalText = std::optional<QString>;
using OptionalHeadphone = std::optional<PairedHeadphone>;
using ReadBack = std::optional<OptionalHeadphone>;
using Devices = QList<PairedHeadphone>;

// These declarations let the optional types be used as QTest data columns and carried inside a
// QVariant.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalHeadphone)
Q_DECLARE_METATYPE(ReadBack)

namespace zorvik {
// QCOMPARE prints mismatches through toString overloads found by argument-dependent lookup, so
// they sit in the types' namespace. Each returns a heap string that QTest frees, hence qstrdup.
char* toString(const HeadphoneStatus& status) {
    // The name is picked by the status's integer value, from 0 to 3.
    static const char* const names[] = {"noSelection", "unavailable", "connected", "disconnected"};
    return qstrdup(names[static_cast<int>(status)]);
}
char* toString(const PairedHeadphone& headphone) {
    return QTest::toString(
        QStringLiteral("%1 \"%2\" %3")
            .arg(headphone.id, headphone.name,
                 headphone.connected ? QStringLiteral("connected") : QStringLiteral("disconnected")));
}
} // namespace zorvik

// Found through QString, in the global namespace.
char* toString(const OptionalText& text) {
    // An absent text prints as "(none)", while a present empty one prints as a pair of quotes, so
    // the two stay distinguishable in failure output.
    return QTest::toString(text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("(none)"));
}

namespace {

// The two ids differ only in their last two characters, which device() uses as the name suffix:
// chosen becomes "Headphones 01".
const QString chosen = QStringLiteral("aa:bb:cc:dd:ee:01");
const QString other = QStringLiteral("aa:bb:cc:dd:ee:02");
const QString backendMessage = QStringLiteral("Bluetooth is off or unavailable.");

// Builds a device with a readable name, for example device(other, false) gives "Headphones 02",
// disconnected.
PairedHeadphone device(const QString& id, bool connected) {
    return {id, QStringLiteral("Headphones ") + id.right(2), connected};
}

// Builds a selection record. An undefined id leaves the key out entirely, which the "no id" row
// needs. Compact output of record(1, chosen) is a single-line object with version 1 and that id.
QByteArray record(const QJsonValue& version, const QJsonValue& id) {
    QJsonObject object{{QStringLiteral("version"), version}};
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A controller over a fake backend and a store, optionally with a choice already saved.
struct Rig {
    // The stored id defaults to chosen, so most rigs start with a saved choice; nullopt leaves the
    // key unset. The record is written before the store is built because the store reads it on
    // construction, as storeLoading shows.
    explicit Rig(Devices devices, OptionalText stored = chosen)
        : defaults(std::make_shared<InMemoryUserDefaults>()),
          state(std::make_shared<FakeHeadphoneBackend::State>()) {
        state->devices = std::move(devices);
        if (stored)
            defaults->setData(HeadphoneSelectionStore::key, record(1, *stored));
        selection = std::make_shared<HeadphoneSelectionStore>(defaults);
        controller = std::make_unique<Controller>(std::make_unique<FakeHeadphoneBackend>(state), selection,
                                                  SystemWords::macOS());
    }

    std::shared_ptr<InMemoryUserDefaults> defaults;
    // Shared with the fake backend, so a test can change the device list, failures or read-back
    // after the controller has taken ownership of the backend.
    std::shared_ptr<FakeHeadphoneBackend::State> state;
    // Shared with the controller, so a test can check what a select saved.
    std::shared_ptr<HeadphoneSelectionStore> selection;
    std::unique_ptr<Controller> controller;
};

} // namespace

class TestHeadphoneSwitchController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storeLoading_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<OptionalText>("id");
        QTest::addColumn<Status>("initialStatus");

        const OptionalText none;
        QTest::newRow("nothing stored") << QVariant() << none << Status::noSelection;
        QTest::newRow("valid record")
            << QVariant(record(1, chosen)) << OptionalText(chosen) << Status::unavailable;
        // Only a version equal to the number 1, together with a non-empty text id, loads. Any
        // other version, a missing or non-text id, bad JSON, or a record stored as a QString
        // instead of bytes yields no id.
        QTest::newRow("version 2") << QVariant(record(2, chosen)) << none << Status::noSelection;
        QTest::newRow("version as text")
            << QVariant(record(QStringLiteral("1"), chosen)) << none << Status::noSelection;
        QTest::newRow("version 1.5") << QVariant(record(1.5, chosen)) << none << Status::noSelection;
        QTest::newRow("empty id") << QVariant(record(1, QString())) << none << Status::noSelection;
        QTest::newRow("no id") << QVariant(record(1, QJsonValue::Undefined)) << none << Status::noSelection;
        QTest::newRow("id not text") << QVariant(record(1, 7)) << none << Status::noSelection;
        QTest::newRow("not JSON") << QVariant(QByteArray("{version")) << none << Status::noSelection;
        QTest::newRow("record as a string")
            << QVariant(QString::fromUtf8(record(1, chosen))) << none << Status::noSelection;
    }

    void storeLoading() {
        QFETCH(QVariant, stored);
        QFETCH(OptionalText, id);
        QFETCH(Status, initialStatus);

        auto defaults = std::make_shared<InMemoryUserDefaults>();
        if (stored.isValid())
            defaults->setObject(HeadphoneSelectionStore::key, stored);
        auto store = std::make_shared<HeadphoneSelectionStore>(defaults);
        // Any stored value that yields no id counts as unreadable and must raise the warning.
        // Storing nothing yields no warning.
        const bool unreadable = stored.isValid() && !id;
        const OptionalText warning =
            unreadable ? OptionalText(HeadphoneSelectionStore::unreadableWarning) : std::nullopt;

        QCOMPARE(store->id(), id);
        QCOMPARE(store->warning(), warning);
        // What cannot be read stays until a save replaces it.
        QCOMPARE(defaults->object(HeadphoneSelectionStore::key), stored);

        // With an unreadable record, the controller starts at noSelection and shows the store's
        // warning as its error. With a readable one it starts at unavailable, since no device list
        // has been read yet.
        const Controller controller(
            std::make_unique<FakeHeadphoneBackend>(std::make_shared<FakeHeadphoneBackend::State>()), store,
            SystemWords::macOS());
        QCOMPARE(controller.status(), initialStatus);
        QCOMPARE(controller.error(), warning);
    }

    void storeSave_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<OptionalText>("failure");

        QTest::newRow("saved") << chosen << false << OptionalText();
        QTest::newRow("empty id") << QString() << false
                                  << OptionalText(HeadphoneSelectionStore::missingIdentifier);
        QTest::newRow("write fails") << chosen << true << OptionalText(QStringLiteral("disk full"));
    }

    void storeSave() {
        QFETCH(QString, id);
        QFETCH(bool, writeFails);
        QFETCH(OptionalText, failure);

        auto defaults = std::make_shared<InMemoryUserDefaults>();
        // The store starts from corrupt bytes, so a failed save can be seen to leave them
        // untouched.
        const QVariant corrupt(QByteArray("corrupt"));
        defaults->setObject(HeadphoneSelectionStore::key, corrupt);
        HeadphoneSelectionStore store(defaults);
        // The in-memory defaults throw this reason on the next write.
        if (writeFails)
            defaults->setWriteFailure(*failure);

        OptionalText thrown;
        try {
            // save throws a Failure both for an empty id and for a failed write.
            store.save(id);
        } catch (const Failure& caught) {
            thrown = caught.description();
        }
        QCOMPARE(thrown.has_value(), failure.has_value());
        if (failure) {
            // The defaults name their domain before the reason.
            QVERIFY2(thrown->endsWith(*failure), qPrintable(*thrown));
            // After a failed save, the store keeps what loading gave it: no id, the unreadable
            // warning, and the corrupt bytes still in the defaults.
            QCOMPARE(store.id(), OptionalText());
            QCOMPARE(store.warning(), OptionalText(HeadphoneSelectionStore::unreadableWarning));
            QCOMPARE(defaults->object(HeadphoneSelectionStore::key), corrupt);
            return;
        }
        QCOMPARE(store.id(), OptionalText(id));
        QCOMPARE(store.warning(), OptionalText());
        QCOMPARE(QJsonDocument::fromJson(*defaults->data(HeadphoneSelectionStore::key)).object(),
                 (QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("id"), id}}));
        // A fresh store over the same defaults reads the id back, showing that the saved record is
        // in a format that loading accepts.
        QCOMPARE(HeadphoneSelectionStore(defaults).id(), OptionalText(id));
    }

    // The fake matches ids exactly, case included, and when two entries share an id it returns the
    // first in list order.
    void defaultReadsTakeTheFirstExactId() {
        auto state = std::make_shared<FakeHeadphoneBackend::State>();
        const PairedHeadphone first{chosen, QStringLiteral("first"), true};
        state->devices = {device(other, false), first, {chosen, QStringLiteral("second"), false}};
        FakeHeadphoneBackend backend(state);
        QCOMPARE(QCoro::waitFor(backend.selectedHeadphone(chosen)), OptionalHeadphone(first));
        // With no read-back set, readBackAfterRequest returns the same entry as a plain lookup.
        QCOMPARE(QCoro::waitFor(backend.readBackAfterRequest(chosen, false)), OptionalHeadphone(first));
        QCOMPARE(QCoro::waitFor(backend.selectedHeadphone(chosen.toUpper())), OptionalHeadphone());
    }

    void select_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<OptionalText>("listFailure");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<Status>("status");
        QTest::addColumn<OptionalText>("error");

        const OptionalText none;
        QTest::newRow("connected device") << chosen << none << true << Status::connected << none;
        QTest::newRow("disconnected device") << other << none << true << Status::disconnected << none;
        // An id that is not in the list, including chosen in upper case, is refused with the
        // not-paired reason, and the stored choice stays.
        QTest::newRow("no longer paired")
            << QStringLiteral("aa:bb:cc:dd:ee:03") << none << false << Status::unavailable
            << OptionalText(SystemWords::macOS().headphonesNotPaired);
        QTest::newRow("other case") << chosen.toUpper() << none << false << Status::unavailable
                                    << OptionalText(SystemWords::macOS().headphonesNotPaired);
        // When the list read fails, the backend's message becomes the error and nothing is saved.
        QTest::newRow("list fails") << other << OptionalText(backendMessage) << false << Status::unavailable
                                    << OptionalText(backendMessage);
    }

    void select() {
        QFETCH(QString, id);
        QFETCH(OptionalText, listFailure);
        QFETCH(bool, selected);
        QFETCH(Status, status);
        QFETCH(OptionalText, error);

        // A choice is stored already, so a refused select shows that it stays.
        Rig rig({device(chosen, true), device(other, false)});
        rig.state->listFailure = listFailure;
        // select returns true only when the id was found and saved.
        QCOMPARE(QCoro::waitFor(rig.controller->select(id)), selected);
        QCOMPARE(rig.controller->status(), status);
        QCOMPARE(rig.controller->error(), error);
        QCOMPARE(rig.selection->id(), OptionalText(selected ? id : chosen));
        QCOMPARE(HeadphoneSelectionStore(rig.defaults).id(), OptionalText(selected ? id : chosen));
        // select only reads the list; it sends no connect or disconnect request in any row.
        QVERIFY(rig.state->requests.isEmpty());
    }

    void selectClearsAnEarlierError() {
        // The rig starts with no saved choice. A version 2 record is then written and the store
        // and controller are rebuilt, so the controller starts with the unreadable warning as its
        // error.
        Rig rig({device(chosen, false)}, std::nullopt);
        rig.defaults->setData(HeadphoneSelectionStore::key, record(2, chosen));
        rig.selection = std::make_shared<HeadphoneSelectionStore>(rig.defaults);
        Controller controller(std::make_unique<FakeHeadphoneBackend>(rig.state), rig.selection,
                              SystemWords::macOS());
        QCOMPARE(controller.error(), OptionalText(HeadphoneSelectionStore::unreadableWarning));
        // A successful select saves a readable record, which clears both the controller's error
        // and the store's warning.
        QVERIFY(QCoro::waitFor(controller.select(chosen)));
        QCOMPARE(controller.error(), OptionalText());
        QCOMPARE(rig.selection->warning(), OptionalText());
    }

    void refresh_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<OptionalText>("listFailure");
        QTest::addColumn<Status>("status");
        QTest::addColumn<OptionalText>("error");

        const OptionalText none;
        // An earlier reason stays unless the read itself fails.
        const OptionalText earlier(SystemWords::macOS().headphonesNotPaired);
        QTest::newRow("nothing chosen")
            << none << Devices{device(chosen, true)} << none << Status::noSelection << earlier;
        QTest::newRow("connected") << OptionalText(chosen) << Devices{device(chosen, true)} << none
                                   << Status::connected << earlier;
        QTest::newRow("disconnected") << OptionalText(chosen) << Devices{device(chosen, false)} << none
                                      << Status::disconnected << earlier;
        QTest::newRow("missing") << OptionalText(chosen) << Devices{device(other, true)} << none
                                 << Status::unavailable << earlier;
        QTest::newRow("read fails") << OptionalText(chosen) << Devices{device(chosen, true)}
                                    << OptionalText(backendMessage) << Status::unavailable
                                    << OptionalText(backendMessage);
    }

    void refresh() {
        QFETCH(OptionalText, stored);
        QFETCH(Devices, devices);
        QFETCH(OptionalText, listFailure);
        QFETCH(Status, status);
        QFETCH(OptionalText, error);

        Rig rig(devices, stored);
        // "not there" is in no device list, so this select fails and sets the not-paired reason.
        // That reason is the earlier error the rows expect refresh to keep.
        QVERIFY(!QCoro::waitFor(rig.controller->select(QStringLiteral("not there"))));
        rig.state->listFailure = listFailure;
        // refresh returns the status it computed, and the controller keeps it as its status.
        QCOMPARE(QCoro::waitFor(rig.controller->refresh()), status);
        QCOMPARE(rig.controller->status(), status);
        QCOMPARE(rig.controller->error(), error);
    }

    void setConnected_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<OptionalText>("requestFailure");
        QTest::addColumn<bool>("takesEffect");
        QTest::addColumn<ReadBack>("readBack");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("requests");
        QTest::addColumn<Status>("status");
        QTest::addColumn<OptionalText>("error");

        const OptionalText none;
        const OptionalText stored(chosen);
        // An empty ReadBack leaves the fake's read-back to a plain lookup of its list. A filled
        // one, even holding no device, replaces what the read-back returns.
        const ReadBack asRead;
        const Devices off{device(other, true), device(chosen, false)};
        const Devices on{device(chosen, true)};
        QTest::newRow("connect") << stored << off << true << none << true << asRead << true << 1
                                 << Status::connected << none;
        QTest::newRow("disconnect") << stored << on << false << none << true << asRead << true << 1
                                    << Status::disconnected << none;
        // When the device is already in the wanted state, no request is sent, but the result is
        // still confirmed by a read-back.
        QTest::newRow("already connected: no request, still read back")
            << stored << on << true << none << true << asRead << true << 0 << Status::connected << none;
        QTest::newRow("already connected, read back disconnected")
            << stored << on << true << none << true << ReadBack(device(chosen, false)) << false << 0
            << Status::connected << OptionalText(Controller::stateNotObserved);
        // With no choice there is nothing to send, and the controller asks for a selection first.
        QTest::newRow("nothing chosen") << none << on << true << none << true << asRead << false << 0
                                        << Status::noSelection << OptionalText(Controller::selectFirst);
        // A chosen device missing from the list stops the call before any request is sent.
        QTest::newRow("missing before the request")
            << stored << Devices{device(other, false)} << true << none << true << asRead << false << 0
            << Status::unavailable << OptionalText(SystemWords::macOS().headphonesUnavailable);
        // A failed request leaves the device disconnected and reports the backend's message.
        QTest::newRow("request fails")
            << stored << off << true << OptionalText(backendMessage) << true << asRead << false << 1
            << Status::disconnected << OptionalText(backendMessage);
        // A request that returns without error but changes nothing is caught by the read-back.
        QTest::newRow("device ignores the request")
            << stored << off << true << none << false << asRead << false << 1 << Status::disconnected
            << OptionalText(Controller::stateNotObserved);
        // The status next to the reason is refresh()'s fresh read, not the read-back's.
        QTest::newRow("connects, read back disconnected")
            << stored << off << true << none << true << ReadBack(device(chosen, false)) << false << 1
            << Status::connected << OptionalText(Controller::stateNotObserved);
        // A read-back that finds no device gives the disappeared reason, while refresh still
        // reports connected from the list.
        QTest::newRow("gone after the request")
            << stored << off << true << none << true << ReadBack(OptionalHeadphone()) << false << 1
            << Status::connected << OptionalText(Controller::disappearedAfterRequest);
    }

    void setConnected() {
        QFETCH(OptionalText, stored);
        QFETCH(Devices, devices);
        QFETCH(bool, wanted);
        QFETCH(OptionalText, requestFailure);
        QFETCH(bool, takesEffect);
        QFETCH(ReadBack, readBack);
        QFETCH(bool, succeeded);
        QFETCH(int, requests);
        QFETCH(Status, status);
        QFETCH(OptionalText, error);

        Rig rig(devices, stored);
        rig.state->requestFailure = requestFailure;
        rig.state->requestsTakeEffect = takesEffect;
        rig.state->readBack = readBack;
        QCOMPARE(QCoro::waitFor(rig.controller->setConnected(wanted)), succeeded);
        QCOMPARE(rig.controller->status(), status);
        QCOMPARE(rig.controller->error(), error);
        QCOMPARE(rig.state->requests.size(), requests);
        // Every request sent must target chosen with the wanted state.
        for (const auto& [id, state] : std::as_const(rig.state->requests)) {
            QCOMPARE(id, chosen);
            QCOMPARE(state, wanted);
        }
    }

    void successClearsAnEarlierError() {
        // The rig holds a saved choice that is disconnected, so each setConnected(true) sends one
        // request.
        Rig rig({device(chosen, false)});
        rig.state->requestFailure = backendMessage;
        QVERIFY(!QCoro::waitFor(rig.controller->setConnected(true)));
        QCOMPARE(rig.controller->error(), OptionalText(backendMessage));
        rig.state->requestFailure.reset();
        QVERIFY(QCoro::waitFor(rig.controller->setConnected(true)));
        QCOMPARE(rig.controller->error(), OptionalText());
        QCOMPARE(rig.state->requests.size(), 2); // nothing is retried by itself
    }

    // toggle() and disconnectSelected() from each starting point.
    void switching_data() {
        // Each row runs either toggle() or disconnectSelected(), chosen by this flag.
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<OptionalText>("listFailure");
        QTest::addColumn<bool>("succeeded");
        // The wanted states of the requests sent, in order.
        QTest::addColumn<QList<bool>>("requests");
        QTest::addColumn<Status>("status");
        QTest::addColumn<OptionalText>("error");

        const OptionalText none;
        const OptionalText stored(chosen);
        const Devices on{device(chosen, true)};
        const Devices off{device(chosen, false)};
        const Devices missing{device(other, true)};
        const OptionalText failed(backendMessage);
        QTest::newRow("toggle connected")
            << true << stored << on << none << true << QList<bool>{false} << Status::disconnected << none;
        QTest::newRow("toggle disconnected")
            << true << stored << off << none << true << QList<bool>{true} << Status::connected << none;
        // toggle needs a current state to invert: with the device missing or nothing chosen, it
        // sends nothing and asks for an available selection.
        QTest::newRow("toggle missing")
            << true << stored << missing << none << false << QList<bool>{} << Status::unavailable
            << OptionalText(Controller::selectAvailableFirst);
        QTest::newRow("toggle nothing chosen")
            << true << none << on << none << false << QList<bool>{} << Status::noSelection
            << OptionalText(Controller::selectAvailableFirst);
        // A failed list read stops both operations before any request and reports the backend's
        // message.
        QTest::newRow("toggle, read fails")
            << true << stored << on << failed << false << QList<bool>{} << Status::unavailable << failed;
        QTest::newRow("disconnect connected")
            << false << stored << on << none << true << QList<bool>{false} << Status::disconnected << none;
        // disconnectSelected sends a request only when the device is connected; otherwise it asks
        // for headphones to be connected first.
        QTest::newRow("disconnect disconnected")
            << false << stored << off << none << false << QList<bool>{} << Status::disconnected
            << OptionalText(SystemWords::macOS().connectHeadphonesFirst);
        QTest::newRow("disconnect nothing chosen")
            << false << none << on << none << false << QList<bool>{} << Status::noSelection
            << OptionalText(SystemWords::macOS().connectHeadphonesFirst);
        QTest::newRow("disconnect, read fails")
            << false << stored << on << failed << false << QList<bool>{} << Status::unavailable << failed;
    }

    void switching() {
        QFETCH(bool, toggle);
        QFETCH(OptionalText, stored);
        QFETCH(Devices, devices);
        QFETCH(OptionalText, listFailure);
        QFETCH(bool, succeeded);
        QFETCH(QList<bool>, requests);
        QFETCH(Status, status);
        QFETCH(OptionalText, error);

        Rig rig(devices, stored);
        rig.state->listFailure = listFailure;
        // QCoro::waitFor runs an event loop until the coroutine finishes and then returns its
        // result.
        QCOMPARE(QCoro::waitFor(toggle ? rig.controller->toggle() : rig.controller->disconnectSelected()),
                 succeeded);
        QCOMPARE(rig.controller->status(), status);
        QCOMPARE(rig.controller->error(), error);
        QList<bool> sent;
        // Only the wanted state of each request is collected, since the id is the same in every
        // row.
        for (const auto& request : std::as_const(rig.state->requests))
            sent << request.second;
        QCOMPARE(sent, requests);
    }

    // A version 2 record leaves no readable choice. Both operations fail, but the error stays the
    // store's unreadable warning instead of the reasons these calls give when nothing is chosen.
    void switchingKeepsAnEarlierReason() {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->setData(HeadphoneSelectionStore::key, record(2, chosen));
        auto state = std::make_shared<FakeHeadphoneBackend::State>();
        Controller controller(std::make_unique<FakeHeadphoneBackend>(state),
                              std::make_shared<HeadphoneSelectionStore>(defaults), SystemWords::macOS());
        QVERIFY(!QCoro::waitFor(controller.toggle()));
        QVERIFY(!QCoro::waitFor(controller.disconnectSelected()));
        QCOMPARE(controller.error(), OptionalText(HeadphoneSelectionStore::unreadableWarning));
    }
};

// The moc include is needed because the test class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestHeadphoneSwitchController)
#include "tst_HeadphoneSwitchController.moc"
