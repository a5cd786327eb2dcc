// SPDX-License-Identifier: GPL-3.0-or-later
// The launch-at-login controller over a scriptable login-item service and eligibility. The
// service's register call writes one small local file, so it runs on the calling (main) thread;
// the fake can run a step of the test while it is inside that call.

#include "core/InMemoryUserDefaults.h"
#include "core/LaunchAtLoginController.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

using namespace zorvik;

namespace {

// Key that stores whether the user wants launch at login. The tests read it back as a bool and
// check that it stays absent when no request went through.
const QString wishKey = QStringLiteral("zorvik.launchAtLogin.enabled");
// Key that marks an earlier launch. Starting the controller writes true here, and a second
// controller built over the same defaults no longer reports a first launch.
const QString launchedKey = QStringLiteral("zorvik.launchAtLogin.hasLaunched");

// Scriptable login-item service. Every call reads and writes a State that the test also holds, so
// the test can set the status, plant failures and count calls after the controller has taken
// ownership of the service.
class FakeService final : public LaunchAtLoginService {
public:
    // Shared through a shared_ptr by the fixture and the fake service. The mutex guards each
    // access the service makes, including reads that can come from inside the duringRegister hook.
    struct State {
        std::mutex mutex;
        LaunchAtLoginStatus status = LaunchAtLoginStatus::notRegistered;
        // What a successful register or unregister leaves behind.
        LaunchAtLoginStatus statusAfterRegister = LaunchAtLoginStatus::enabled;
        // When set, registerItem throws a copy of this after the hook has run, so the status keeps
        // whatever it had before the call.
        std::optional<LaunchAtLoginFailure> registerFailure;
        std::optional<LaunchAtLoginFailure> unregisterFailure;
        // Checked only after registerFailure, so a planted failure wins over this throw.
        bool registerThrowsNonException = false; // throws a value of no exception class
        // Runs inside registerItem, on the thread that called it.
        std::function<void()> duringRegister;
        // Rewritten on every register call by comparing the calling thread with the application
        // object's thread.
        bool registeredOnMainThread = false;
        int registerCalls = 0;
        int unregisterCalls = 0;

        // Takes the lock so a status change made by the test cannot interleave with the service's
        // own reads and writes.
        void set(LaunchAtLoginStatus value) {
            std::lock_guard lock(mutex);
            status = value;
        }
    };

    explicit FakeService(std::shared_ptr<State> state) : state_(std::move(state)) {}

    LaunchAtLoginStatus status() const override {
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    // Copies the hook under the lock, then runs it with the lock released. The hook calls back
    // into the controller, which may reach status(), and std::mutex is not recursive, so holding
    // the lock would deadlock. After the hook, a planted failure comes first, then the
    // non-exception throw. Only a call that returns normally writes statusAfterRegister.
    void registerItem() override {
        std::function<void()> during;
        {
            std::lock_guard lock(state_->mutex);
            ++state_->registerCalls;
            state_->registeredOnMainThread =
                QThread::currentThread() == QCoreApplication::instance()->thread();
            during = state_->duringRegister;
        }
        if (during)
            during();
        // Locked again for the outcome, because the hook may have changed the State while it ran.
        std::lock_guard lock(state_->mutex);
        if (state_->registerFailure)
            throw *state_->registerFailure;
        if (state_->registerThrowsNonException)
            throw 7;
        state_->status = state_->statusAfterRegister;
    }
    // Counts the call before any throw, so a failed unregister still shows as one call and leaves
    // the status as it was.
    void unregisterItem() override {
        std::lock_guard lock(state_->mutex);
        ++state_->unregisterCalls;
        if (state_->unregisterFailure)
            throw *state_->unregisterFailure;
        state_->status = LaunchAtLoginStatus::notRegistered;
    }

private:
    std::shared_ptr<State> state_;
};

// Reads eligibility through a shared bool, so a test can change it after the controller is built.
class FakeEligibility final : public LaunchAtLoginEligibility {
public:
    explicit FakeEligibility(std::shared_ptr<bool> eligible) : eligible_(std::move(eligible)) {}
    bool allowsPersistentRegistration() const override { return *eligible_; }

private:
    std::shared_ptr<bool> eligible_;
};

// Each test builds its own Fixture. The shared defaults and service state outlive any controller,
// so make() can be called again to get a second controller over the same stored values.
struct Fixture {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeService::State> service = std::make_shared<FakeService::State>();
    std::shared_ptr<bool> eligible = std::make_shared<bool>(true);

    // Every controller uses the same two keys and the macOS wording, so the expected captions in
    // the tests are the macOS texts.
    std::unique_ptr<LaunchAtLoginController> make() {
        return std::make_unique<LaunchAtLoginController>(defaults, std::make_unique<FakeService>(service),
                                                         std::make_unique<FakeEligibility>(eligible), wishKey,
                                                         launchedKey, SystemWords::macOS());
    }
};

} // namespace

class LaunchAtLoginControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Calling start twice still leaves one stored value, true. isFirstLaunch stays true for this
    // controller after start, and only a newly built controller sees the stored mark and answers
    // false.
    void firstLaunchIsMarkedOnce() {
        Fixture fixture;
        auto controller = fixture.make();
        QVERIFY(controller->isFirstLaunch());
        QVERIFY(!fixture.defaults->contains(launchedKey));

        controller->start();
        controller->start();
        QCOMPARE(fixture.defaults->boolValue(launchedKey), std::optional<bool>(true));
        QVERIFY(controller->isFirstLaunch());
        QVERIFY(controller->hasStarted());

        QVERIFY(!fixture.make()->isFirstLaunch());
    }

    // A string under the wish key and an integer under the launched key count as absent: no wish
    // and still a first launch. Only a stored bool is honoured.
    void storedValuesOfTheWrongTypeReadAsAbsent() {
        Fixture fixture;
        fixture.defaults->setString(wishKey, QStringLiteral("true"));
        fixture.defaults->setInteger(launchedKey, 1);
        auto controller = fixture.make();
        QVERIFY(!controller->wantsLaunchAtLogin());
        QVERIFY(controller->isFirstLaunch());

        fixture.defaults->setBool(wishKey, true);
        QVERIFY(fixture.make()->wantsLaunchAtLogin());
    }

    // The status is set on the service after construction, yet the controller still reports
    // notRegistered. The controller keeps its own copy, and start and refresh read the service
    // again.
    void startAndRefreshRereadTheStatus() {
        Fixture fixture;
        auto controller = fixture.make();
        fixture.service->set(LaunchAtLoginStatus::enabled);
        QCOMPARE(controller->status(), LaunchAtLoginStatus::notRegistered);
        controller->start();
        QCOMPARE(controller->status(), LaunchAtLoginStatus::enabled);
        fixture.service->set(LaunchAtLoginStatus::failed);
        controller->refresh();
        QCOMPARE(controller->status(), LaunchAtLoginStatus::failed);
    }

    // Expected caption and switch states for each status and eligibility. canRequest is true only
    // for notRegistered or notFound with eligibility. toggle is true only for enabled with
    // eligibility.
    void captionAndSwitches_data() {
        QTest::addColumn<LaunchAtLoginStatus>("status");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("canRequest");
        QTest::addColumn<bool>("toggle");

        using S = LaunchAtLoginStatus;
        QTest::newRow("enabled") << S::enabled << true << QStringLiteral("登入 Mac 時會自動開啟選單列工具")
                                 << false << true;
        QTest::newRow("enabled, not eligible")
            << S::enabled << false << QStringLiteral("登入 Mac 時會自動開啟選單列工具") << false << false;
        QTest::newRow("not registered")
            << S::notRegistered << true << QStringLiteral("尚未啟用，可在這裡開啟") << true << false;
        QTest::newRow("not registered, not eligible")
            << S::notRegistered << false << QStringLiteral("請將已簽署的 Zorvik 移到「應用程式」後再開啟")
            << false << false;
        QTest::newRow("requires approval")
            << S::requiresApproval << true << QStringLiteral("請到「系統設定 > 一般 > 登入項目」核准 Zorvik")
            << false << false;
        QTest::newRow("not found") << S::notFound << true
                                   << QStringLiteral("macOS 找不到登入項目，可再試一次") << true << false;
        QTest::newRow("not found, not eligible")
            << S::notFound << false << QStringLiteral("macOS 找不到登入項目，可再試一次") << false << false;
        QTest::newRow("unavailable") << S::unavailable << true
                                     << QStringLiteral("這台 Mac 目前無法使用登入項目") << false << false;
        QTest::newRow("failed") << S::failed << true << QStringLiteral("無法讀取登入項目狀態") << false
                                << false;
    }
    // The status and eligibility are set before make(), and start is never called, so these checks
    // rely on the status the controller read when it was built.
    void captionAndSwitches() {
        QFETCH(LaunchAtLoginStatus, status);
        QFETCH(bool, eligible);
        Fixture fixture;
        fixture.service->set(status);
        *fixture.eligible = eligible;
        auto controller = fixture.make();
        QTEST(controller->caption(), "caption");
        QTEST(controller->canRequestRegistration(), "canRequest");
        QTEST(controller->isToggleAvailable(), "toggle");
        // These two follow the status alone, whatever the eligibility.
        QCOMPARE(controller->isEnabled(), status == LaunchAtLoginStatus::enabled);
        QCOMPARE(controller->needsSystemApproval(), status == LaunchAtLoginStatus::requiresApproval);
    }

    // The registration is one write of a small file: it runs on the main thread, no worker thread
    // is left behind, and while it runs neither a second request nor a disable touches it.
    void registrationRunsOnTheMainThreadAndBlocksOtherRequests() {
        Fixture fixture;
        auto controller = fixture.make();
        int started = 0;
        bool checkedInside = false;
        // Runs inside the first registerItem call. It checks that the wish is already stored as
        // true before the service is reached, that a second request finishes at once without its
        // start callback or a service call, and that disable() leaves the wish in place while
        // registering.
        fixture.service->duringRegister = [&] {
            checkedInside = true;
            QVERIFY(controller->isRegistering());
            QVERIFY(controller->wantsLaunchAtLogin());
            QCOMPARE(fixture.defaults->boolValue(wishKey), std::optional<bool>(true));
            QCOMPARE(controller->caption(), QStringLiteral("正在向 macOS 啟用登入 Mac 時自動開啟…"));
            QVERIFY(!controller->canRequestRegistration());
            QCoro::Task<> second = controller->requestRegistration([&] { ++started; });
            QVERIFY(second.isReady());
            controller->disable();
            QVERIFY(controller->wantsLaunchAtLogin());
        };
        // The start callback runs once registration begins, when isRegistering is already true.
        // The second request never runs its callback, so started ends at 1.
        QCoro::Task<> first = controller->requestRegistration([&] {
            ++started;
            QVERIFY(controller->isRegistering());
        });
        // waitFor spins an event loop until the task finishes. The service runs inside this call
        // on the main thread, which is what registeredOnMainThread records.
        QCoro::waitFor(first);
        QVERIFY(checkedInside);
        QVERIFY(fixture.service->registeredOnMainThread);
        QCOMPARE(started, 1);
        QCOMPARE(fixture.service->registerCalls, 1);
        QVERIFY(!controller->isRegistering());
        QCOMPARE(controller->status(), LaunchAtLoginStatus::enabled);
        QCOMPARE(controller->lastError(), std::nullopt);
        QVERIFY(controller->isToggleAvailable());
    }

    void registrationIsOnlyAskedWhenItCanHelp_data() {
        QTest::addColumn<LaunchAtLoginStatus>("status");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("running from a build folder") << LaunchAtLoginStatus::notRegistered << false;
        QTest::newRow("waiting for approval") << LaunchAtLoginStatus::requiresApproval << true;
        QTest::newRow("already enabled") << LaunchAtLoginStatus::enabled << true;
        QTest::newRow("unavailable") << LaunchAtLoginStatus::unavailable << true;
    }
    // The status is set after make(), yet controller->status() matches it afterwards. So a request
    // reads the service again before deciding, and when it declines it neither calls the start
    // callback nor stores a wish.
    void registrationIsOnlyAskedWhenItCanHelp() {
        QFETCH(LaunchAtLoginStatus, status);
        QFETCH(bool, eligible);
        Fixture fixture;
        *fixture.eligible = eligible;
        auto controller = fixture.make();
        fixture.service->set(status);
        bool started = false;
        QCoro::waitFor(controller->requestRegistration([&] { started = true; }));
        QVERIFY(!started);
        QCOMPARE(fixture.service->registerCalls, 0);
        QCOMPARE(controller->status(), status);
        QVERIFY(!controller->wantsLaunchAtLogin());
        QVERIFY(!fixture.defaults->contains(wishKey));
    }

    // notFound with eligibility counts as requestable, so the request registers again, and the
    // fake's default outcome turns the status to enabled.
    void notFoundIsRegisteredAgain() {
        Fixture fixture;
        fixture.service->set(LaunchAtLoginStatus::notFound);
        auto controller = fixture.make();
        QCoro::waitFor(controller->requestRegistration());
        QCOMPARE(fixture.service->registerCalls, 1);
        QCOMPARE(controller->status(), LaunchAtLoginStatus::enabled);
    }

    // A thrown failure gives a message with its domain and code, joined by a space, plus the
    // separate domain and code values; a negative code is kept as is. A register call that returns
    // without reaching enabled gives a message with no domain or code. requiresApproval gives no
    // error at all.
    void registrationOutcomes_data() {
        QTest::addColumn<std::optional<LaunchAtLoginFailure>>("failure");
        QTest::addColumn<LaunchAtLoginStatus>("after");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("code");

        using S = LaunchAtLoginStatus;
        QTest::newRow("refused") << std::optional(LaunchAtLoginFailure(QStringLiteral("QFileDevice"), 5,
                                                                       QStringLiteral("Permission denied")))
                                 << S::notRegistered
                                 << QStringLiteral(
                                        "無法啟用登入 Mac 時自動開啟（QFileDevice 5）：Permission denied")
                                 << QStringLiteral("QFileDevice") << qint64(5);
        QTest::newRow("negative code")
            << std::optional(LaunchAtLoginFailure(QStringLiteral("D"), -1, QStringLiteral("x")))
            << S::notRegistered << QStringLiteral("無法啟用登入 Mac 時自動開啟（D -1）：x")
            << QStringLiteral("D") << qint64(-1);
        QTest::newRow("unconfirmed") << std::optional<LaunchAtLoginFailure>() << S::notRegistered
                                     << QStringLiteral("macOS 尚未確認登入項目已啟用，請再試一次")
                                     << QString() << qint64(0);
        QTest::newRow("pending approval") << std::optional<LaunchAtLoginFailure>() << S::requiresApproval
                                          << QString() << QString() << qint64(0);
    }
    // In every outcome, failures included, the wish stays stored as true. The caption shows the
    // last error, except when approval is pending, where the approval caption takes its place.
    void registrationOutcomes() {
        QFETCH(std::optional<LaunchAtLoginFailure>, failure);
        QFETCH(LaunchAtLoginStatus, after);
        QFETCH(QString, lastError);
        QFETCH(QString, domain);
        QFETCH(qint64, code);
        Fixture fixture;
        fixture.service->registerFailure = failure;
        fixture.service->statusAfterRegister = after;
        auto controller = fixture.make();
        QCoro::waitFor(controller->requestRegistration());

        // value_or turns an absent value into an empty string or 0, so the table can express "no
        // error" as an empty string and 0.
        QCOMPARE(controller->lastError().value_or(QString()), lastError);
        QCOMPARE(controller->lastErrorDomain().value_or(QString()), domain);
        QCOMPARE(controller->lastErrorCode().value_or(0), code);
        QCOMPARE(controller->status(), after);
        if (after == LaunchAtLoginStatus::requiresApproval)
            QCOMPARE(controller->caption(), QStringLiteral("請到「系統設定 > 一般 > 登入項目」核准 Zorvik"));
        else
            QCOMPARE(controller->caption(), lastError);
        QVERIFY(controller->wantsLaunchAtLogin());
    }

    // Whatever the registration throws ends it: the controller is not left registering, which
    // would refuse every later request, and the caption says it failed.
    void anythingThrownEndsTheRegistration() {
        Fixture fixture;
        fixture.service->registerThrowsNonException = true;
        auto controller = fixture.make();
        // Waited for through a task that catches everything: a request that threw would otherwise
        // never let waitFor return.
        const auto ended = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            // The helper returns false only if awaiting the request rethrows. The test expects
            // true, so the request completes normally even though the service threw an int.
            try {
                co_await task;
            } catch (...) {
                co_return false;
            }
            co_return true;
        };
        QVERIFY(QCoro::waitFor(ended(controller->requestRegistration())));
        QVERIFY(!controller->isRegistering());
        // A thrown value that is not an exception gets a fixed domain, code 1 and a generic text.
        // Afterwards a new request is allowed again.
        QCOMPARE(controller->lastError(),
                 QStringLiteral("無法啟用登入 Mac 時自動開啟（Zorvik.Failure 1）：未預期的錯誤"));
        QVERIFY(controller->canRequestRegistration());
    }

    // A failed request leaves an error. The next request that succeeds clears the message, domain
    // and code together.
    void aNewRequestClearsTheLastError() {
        Fixture fixture;
        fixture.service->registerFailure = LaunchAtLoginFailure(QStringLiteral("D"), 2, QStringLiteral("no"));
        auto controller = fixture.make();
        QCoro::waitFor(controller->requestRegistration());
        QVERIFY(controller->lastError());
        fixture.service->registerFailure.reset();
        QCoro::waitFor(controller->requestRegistration());
        QCOMPARE(controller->lastError(), std::nullopt);
        QCOMPARE(controller->lastErrorDomain(), std::nullopt);
        QCOMPARE(controller->lastErrorCode(), std::nullopt);
    }

    // Unregister is expected only for enabled or requiresApproval with eligibility. The other rows
    // only store the wish as false.
    void disableUnregistersWhatIsRegistered_data() {
        QTest::addColumn<LaunchAtLoginStatus>("status");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<int>("unregisterCalls");
        QTest::newRow("enabled") << LaunchAtLoginStatus::enabled << true << 1;
        QTest::newRow("waiting for approval") << LaunchAtLoginStatus::requiresApproval << true << 1;
        QTest::newRow("not registered") << LaunchAtLoginStatus::notRegistered << true << 0;
        QTest::newRow("not found") << LaunchAtLoginStatus::notFound << true << 0;
        QTest::newRow("not eligible") << LaunchAtLoginStatus::enabled << false << 0;
    }
    // The wish starts stored as true, and the status is set after make(), so disable has to read
    // the service again to choose whether to unregister.
    void disableUnregistersWhatIsRegistered() {
        QFETCH(LaunchAtLoginStatus, status);
        QFETCH(bool, eligible);
        QFETCH(int, unregisterCalls);
        Fixture fixture;
        fixture.defaults->setBool(wishKey, true);
        *fixture.eligible = eligible;
        auto controller = fixture.make();
        fixture.service->set(status);
        controller->disable();
        QCOMPARE(fixture.service->unregisterCalls, unregisterCalls);
        QVERIFY(!controller->wantsLaunchAtLogin());
        QCOMPARE(fixture.defaults->boolValue(wishKey), std::optional<bool>(false));
        // The status becomes notRegistered only in rows where unregister ran; otherwise it keeps
        // the planted value.
        QCOMPARE(controller->status(), unregisterCalls ? LaunchAtLoginStatus::notRegistered : status);
    }

    // A failed unregister keeps the service's enabled status and records the error with its domain
    // and code, and the caption shows that error.
    void disableKeepsAFailureWithItsDomainAndCode() {
        Fixture fixture;
        fixture.service->set(LaunchAtLoginStatus::enabled);
        fixture.service->unregisterFailure =
            LaunchAtLoginFailure(QStringLiteral("QFileDevice"), 9, QStringLiteral("Read-only file system"));
        auto controller = fixture.make();
        controller->disable();
        QCOMPARE(controller->lastError(),
                 QStringLiteral("無法關閉登入 Mac 時自動開啟（QFileDevice 9）：Read-only file system"));
        QCOMPARE(controller->lastErrorDomain(), QStringLiteral("QFileDevice"));
        QCOMPARE(controller->lastErrorCode(), qint64(9));
        QCOMPARE(controller->status(), LaunchAtLoginStatus::enabled);
        QCOMPARE(controller->caption(), *controller->lastError());
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication, whose thread FakeService compares against to
// set registeredOnMainThread.
QTEST_GUILESS_MAIN(LaunchAtLoginControllerTest)
#include "tst_LaunchAtLoginController.moc"
