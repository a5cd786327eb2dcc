// SPDX-License-Identifier: GPL-3.0-or-later
// PulseAudioOutputMuteBackend against a real PulseAudio server: started fresh for every test with two
// null sinks ("speakers", the default, and "headphones") on a private socket and runtime folder,
// driven and checked with pactl, stopped by its pid.

#include "AwaitTask.h"

#include "platform/linux/PulseAudioOutputMuteBackend.h"

#include "core/OutputMuteFailure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <signal.h>

using namespace zorvik;
using namespace std::chrono_literals;
using zorvik::testing::awaited;

namespace {

const QString noOutput = QStringLiteral("找不到目前音訊輸出");
const QString switched = QStringLiteral("音訊輸出已切換");
const QString timedOut = QStringLiteral("PulseAudio 錯誤 8");

// Runs an operation and returns the description of the OutputMuteFailure it throws. If it returns
// normally, the result is "(no failure)", so a QCOMPARE against an expected description also fails
// when nothing was thrown. Exceptions of any other type pass through to the test.
QString describe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const OutputMuteFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// Each test gets a fresh server from init() and loses it in cleanup(). Because of that, state such
// as mute flags, the default sink or a paused process never carries over from one test to the
// next.
class TestPulseAudioOutputMuteBackend : public QObject {
    Q_OBJECT

private:
    // Holds the server's socket and log, plus the runtime and home folders set up in initTestCase.
    // All of it is removed with the test object.
    QTemporaryDir dir_;
    // The server of the current test. It is null between stopServer and the next startServer,
    // which lets stopServer and signalServer do nothing when no server exists.
    std::unique_ptr<QProcess> server_;
    bool stopped_ = false;

    QString path(const QString& name) const { return dir_.filePath(name); }
    // This is the address format PulseAudio clients read from PULSE_SERVER: "unix:" followed by
    // the socket path in the local 8-bit encoding. Both pactl and the backend reach the private
    // server through it.
    QByteArray serverAddress() const { return "unix:" + path(QStringLiteral("pulse.sock")).toLocal8Bit(); }

    // Runs pactl against the test's server; nullopt when it failed.
    static std::optional<QString> pactl(const QStringList& arguments) {
        // pactl inherits this process's environment, so it talks to whatever server PULSE_SERVER
        // currently names.
        QProcess tool;
        tool.start(QStringLiteral("pactl"), arguments);
        // A run fails if it does not finish within 10 s, crashes, or exits nonzero. In each case
        // stderr is logged, and the process is killed and reaped so no pactl outlives the call.
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0) {
            qWarning() << "pactl" << arguments << "failed:" << tool.readAllStandardError();
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        // Trimmed so that one-line answers such as "Mute: yes" compare exactly, without their
        // trailing newline.
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Finds a sink's index by name from "pactl list short sinks". Its tab-separated lines start
    // with the index and then the name, so a line "1\tspeakers\t…" gives 1 for "speakers". Returns
    // nullopt if pactl failed or no line names the sink.
    static std::optional<std::uint32_t> sinkIndex(const QString& name) {
        const std::optional<QString> sinks =
            pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        if (!sinks)
            return std::nullopt;
        for (const QString& line : sinks->split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            // An empty answer (no sinks) splits into one line with a single field, so the size
            // check skips it rather than reading fields[1].
            if (fields.size() > 1 && fields[1] == name)
                return fields[0].toUInt();
        }
        return std::nullopt;
    }

    // Any answer other than exactly "Mute: yes" counts as unmuted. nullopt means pactl itself
    // failed, so comparisons against std::optional<bool> catch that case too.
    static std::optional<bool> sinkMuted(const QString& name) {
        const std::optional<QString> mute = pactl({QStringLiteral("get-sink-mute"), name});
        if (!mute)
            return std::nullopt;
        return *mute == QLatin1String("Mute: yes");
    }

    // Starts the server and waits until it answers, with "speakers" as the default sink.
    bool startServer(bool withSinks = true) {
        // -n skips the default configuration so only the listed modules load. exit-idle-time -1
        // keeps the server alive while no client is connected. The unix protocol module listens on
        // the private socket with anonymous auth, so no cookie in HOME is needed.
        QStringList arguments{QStringLiteral("-n"),
                              QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--log-target=file:") + path(QStringLiteral("pulse.log")),
                              QStringLiteral("-L"),
                              QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                                  path(QStringLiteral("pulse.sock"))};
        // withSinks false loads no sink at all, which gives the "server without sinks" case.
        if (withSinks)
            arguments << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=speakers")
                      << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=headphones");
        server_ = std::make_unique<QProcess>();
        // The server's output goes straight to the test's stdout and stderr, so no pipe has to be
        // drained to keep it from blocking.
        server_->setProcessChannelMode(QProcess::ForwardedChannels);
        server_->start(QStringLiteral("pulseaudio"), arguments);
        if (!server_->waitForStarted(10000))
            return false;
        // Polls "pactl info" up to 100 times, 100 ms apart, until the server answers. A server
        // that exits while starting ends the wait at once with false instead of using up all
        // attempts.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (server_->state() != QProcess::Running)
                return false;
            QProcess probe;
            probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (probe.waitForFinished(5000) && probe.exitCode() == 0)
                return !withSinks || pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
            QTest::qWait(100);
        }
        return false;
    }

    // Sends a raw POSIX signal to the server's pid: SIGSTOP pauses it with its socket still open,
    // SIGCONT resumes it. Does nothing when no server is running.
    void signalServer(int signal) {
        if (server_ && server_->state() == QProcess::Running)
            ::kill(pid_t(server_->processId()), signal);
    }

    void stopServer() {
        if (!server_)
            return;
        // SIGCONT comes first because a server paused by SIGSTOP cannot act on SIGTERM. Without
        // it, the wait below would always run its full 10 s before the SIGKILL.
        signalServer(SIGCONT);
        signalServer(SIGTERM);
        if (!server_->waitForFinished(10000)) {
            signalServer(SIGKILL);
            server_->waitForFinished();
        }
        // Clearing server_ lets cleanup() call stopServer again after a test already stopped the
        // server, and return at once.
        server_.reset();
    }

private Q_SLOTS:
    // Runs once: checks that both tools are on PATH, then moves XDG_RUNTIME_DIR and HOME into the
    // temporary folder so the server and pactl keep all state there. DISPLAY is unset so nothing
    // reaches for an X11 session.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const char* tool : {"pulseaudio", "pactl"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("xdg")));
        // The runtime folder is owner-only (0700), because PulseAudio rejects a runtime directory
        // that other users can read or enter.
        QVERIFY(QFile::setPermissions(path(QStringLiteral("xdg")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("home")));
        qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("xdg")).toLocal8Bit());
        qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
        qunsetenv("DISPLAY");
    }

    void init() {
        // Set again before every test because noServerOrNoSinkMeansNoOutput points it at a missing
        // socket.
        qputenv("PULSE_SERVER", serverAddress());
        QVERIFY2(startServer(), "the PulseAudio server did not start; see pulse.log");
    }

    void cleanup() { stopServer(); }

    // Each row makes one sink the default with the given channel volumes and mute state. The
    // expected volume is the channel mean over 0x10000, the normal volume 65536. For example,
    // 30000 and 40000 give 35000 / 65536 ≈ 0.534.
    void readsTheDefaultSink_data() {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QStringList>("volumes");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<float>("volume");

        // Channels with different volumes are averaged.
        QTest::newRow("speakers, audible, uneven channels")
            << QStringLiteral("speakers") << QStringList{QStringLiteral("30000"), QStringLiteral("40000")}
            << false << float(35000) / float(0x10000);
        // 65536 on the one channel is exactly normal volume, hence 1.0.
        QTest::newRow("headphones, muted, normal volume")
            << QStringLiteral("headphones") << QStringList{QStringLiteral("65536")} << true << 1.0f;
        QTest::newRow("silent volume")
            << QStringLiteral("speakers") << QStringList{QStringLiteral("0")} << false << 0.0f;
    }

    void readsTheDefaultSink() {
        QFETCH(QString, sink);
        QFETCH(QStringList, volumes);
        QFETCH(bool, muted);
        QFETCH(float, volume);

        // The state is set through pactl, not the backend, so read() is checked against what the
        // server itself holds.
        QVERIFY(pactl({QStringLiteral("set-default-sink"), sink}));
        QVERIFY(pactl(QStringList{QStringLiteral("set-sink-volume"), sink} + volumes));
        QVERIFY(pactl(
            {QStringLiteral("set-sink-mute"), sink, muted ? QStringLiteral("1") : QStringLiteral("0")}));
        const std::optional<std::uint32_t> index = sinkIndex(sink);
        QVERIFY(index);

        PulseAudioOutputMuteBackend backend;
        const OutputMuteSnapshot snapshot = awaited(backend.read());
        QCOMPARE(snapshot.deviceID, *index);
        QCOMPARE(snapshot.muted, muted);
        QVERIFY(snapshot.volume);
        // QCOMPARE on float is a fuzzy comparison, so the backend's computed volume need not match
        // 35000/65536 bit for bit.
        QCOMPARE(*snapshot.volume, volume);
    }

    // Muting by index touches only that sink: headphones stay unmuted, and the backend's own read
    // agrees with pactl after each change.
    void setMutedIsReadBack() {
        PulseAudioOutputMuteBackend backend;
        // The deviceID from read() is the sink index that setMuted expects as its second argument.
        const std::uint32_t speakers = awaited(backend.read()).deviceID;

        awaited(backend.setMuted(true, speakers));
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(true));
        QCOMPARE(sinkMuted(QStringLiteral("headphones")), std::optional<bool>(false));
        QVERIFY(awaited(backend.read()).muted);

        awaited(backend.setMuted(false, speakers));
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(false));
        QVERIFY(!awaited(backend.read()).muted);
    }

    // Unplugging headphones moves the default: the sink read earlier is left alone.
    void refusesASinkThatIsNoLongerTheDefault() {
        PulseAudioOutputMuteBackend backend;
        const std::uint32_t speakers = awaited(backend.read()).deviceID;
        QVERIFY(pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")}));

        // The default moved to headphones after the read, so muting by the old index is refused
        // with the "switched" description, and neither sink gets muted.
        QCOMPARE(describe([&] { awaited(backend.setMuted(true, speakers)); }), switched);
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(false));
        QCOMPARE(sinkMuted(QStringLiteral("headphones")), std::optional<bool>(false));
        // value_or(~0u) turns a failed lookup into an index that no sink has, so the comparison
        // fails instead of dereferencing an empty optional.
        QCOMPARE(awaited(backend.read()).deviceID, sinkIndex(QStringLiteral("headphones")).value_or(~0u));
    }

    void noServerOrNoSinkMeansNoOutput_data() {
        QTest::addColumn<bool>("serverMissing");
        QTest::newRow("no server at the address") << true;
        QTest::newRow("server without sinks") << false;
    }

    void noServerOrNoSinkMeansNoOutput() {
        QFETCH(bool, serverMissing);
        if (serverMissing) {
            // The server from init() keeps running, but the backend looks at a socket nobody
            // listens on. init() restores PULSE_SERVER for the next test.
            qputenv("PULSE_SERVER", "unix:" + path(QStringLiteral("missing.sock")).toLocal8Bit());
        } else {
            stopServer();
            QVERIFY(startServer(false));
        }

        PulseAudioOutputMuteBackend backend;
        QCOMPARE(describe([&] { awaited(backend.read()); }), noOutput);
        // Even with index 0, setMuted reports no output rather than trying that sink.
        QCOMPARE(describe([&] { awaited(backend.setMuted(true, 0)); }), noOutput);
    }

    // A backend that connected once survives a server restart. While the server is gone, both
    // calls fail as no output. Once it is back, the next calls connect again without a new
    // backend.
    void reconnectsAfterTheServerRestarted() {
        PulseAudioOutputMuteBackend backend;
        const std::uint32_t speakers = awaited(backend.read()).deviceID;

        stopServer();
        QCOMPARE(describe([&] { awaited(backend.read()); }), noOutput);
        QCOMPARE(describe([&] { awaited(backend.setMuted(true, speakers)); }), noOutput);

        QVERIFY(startServer());
        // Sink indices belong to the new server, so they are looked up again instead of reusing
        // the old speakers index.
        const std::optional<std::uint32_t> restarted = sinkIndex(QStringLiteral("speakers"));
        QVERIFY(restarted);
        QCOMPARE(awaited(backend.read()).deviceID, *restarted);
        awaited(backend.setMuted(true, *restarted));
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(true));
    }

    // A server that stops answering costs each call its bound, for a connection made before and
    // for a new one alike; once it answers again the backend connects anew.
    void aStoppedServerFailsTheCallAtItsBound() {
        // Each call of this backend is bounded at 500 ms.
        PulseAudioOutputMuteBackend connected(500ms);
        const std::uint32_t speakers = awaited(connected.read()).deviceID;

        signalServer(SIGSTOP);
        QCOMPARE(describe([&] { awaited(connected.read()); }), timedOut);
        QCOMPARE(describe([&] { awaited(connected.setMuted(true, speakers)); }), timedOut);
        PulseAudioOutputMuteBackend fresh(500ms);
        // A backend created while the server is paused also fails at the bound, so connecting
        // counts within it.
        QCOMPARE(describe([&] { awaited(fresh.read()); }), timedOut);

        signalServer(SIGCONT);
        // The sinks survived the pause, so the index read before SIGSTOP is still valid.
        QCOMPARE(awaited(connected.read()).deviceID, speakers);
        awaited(connected.setMuted(true, speakers));
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(true));
    }

    // The calls are tasks on the main thread: while a stopped server keeps one waiting, the event
    // loop keeps beating, and the call fails at its bound, counted from the call on. A second call
    // on the same backend waits its turn within the same bound.
    void aStoppedServerKeepsTheMainThreadRunning() {
        constexpr std::chrono::milliseconds bound(500);
        PulseAudioOutputMuteBackend backend(bound);
        const std::uint32_t speakers = awaited(backend.read()).deviceID;

        signalServer(SIGSTOP);
        int beats = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
        heartbeat.start(10);
        QElapsedTimer clock;
        clock.start();
        // Both tasks are created before either is awaited. Creating them must not block, which
        // returnedAfter under 100 ms checks below.
        QCoro::Task<OutputMuteSnapshot> reading = backend.read();
        QCoro::Task<> muting = backend.setMuted(true, speakers);
        const qint64 returnedAfter = clock.elapsed();
        const QString readFailure = describe([&] { awaited(std::move(reading)); });
        const QString muteFailure = describe([&] { awaited(std::move(muting)); });
        const qint64 endedAfter = clock.elapsed();
        signalServer(SIGCONT);

        QCOMPARE(readFailure, timedOut);
        // The queued mute may end either by the bound or as no output, so both descriptions are
        // accepted.
        QVERIFY(muteFailure == timedOut || muteFailure == noOutput);
        QVERIFY2(returnedAfter < 100, qPrintable(QString::number(returnedAfter)));
        // The end time must fall between 450 and 1500 ms. The lower limit shows the bound counts
        // from the call. The upper limit shows the queued mute did not get a second full bound of
        // its own.
        QVERIFY2(endedAfter >= bound.count() - 50 && endedAfter < bound.count() + 1000,
                 qPrintable(QString::number(endedAfter)));
        // A 10 ms heartbeat over about 500 ms would beat about 50 times. At least 20 beats shows
        // the event loop kept running while both calls waited, with room for timer slack.
        QVERIFY2(beats >= 20, qPrintable(QString::number(beats)));
        // The answers the server sends once it runs again reach nothing: the calls were cancelled.
        QTest::qWait(200);
        // Speakers are still unmuted after SIGCONT: the cancelled mute request never took effect.
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(false));
        QCOMPARE(awaited(backend.read()).deviceID, speakers);
    }

    // Zorvik quits while calls wait on a stopped server: the one under way and the one waiting
    // for its turn both end at once with no output, and nothing reaches the freed backend later.
    void aBackendDestroyedWhileACallWaits() {
        // The 5 s bound is far longer than the 1 s the test allows, so ending in time shows that
        // destruction, not the bound, ended the calls.
        auto backend = std::make_unique<PulseAudioOutputMuteBackend>(5s);
        const std::uint32_t speakers = awaited(backend->read()).deviceID;

        signalServer(SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> muting = backend->setMuted(true, speakers);
        QCoro::Task<OutputMuteSnapshot> reading = backend->read();
        QTest::qWait(100);
        // Still pending after 100 ms, which proves the mute is waiting on the paused server when
        // the backend goes away.
        QVERIFY(!muting.isReady());
        backend.reset();
        const QString muteFailure = describe([&] { awaited(std::move(muting)); });
        const QString readFailure = describe([&] { awaited(std::move(reading)); });
        const qint64 endedAfter = clock.elapsed();
        signalServer(SIGCONT);

        QCOMPARE(muteFailure, noOutput);
        QCOMPARE(readFailure, noOutput);
        QVERIFY2(endedAfter < 1000, qPrintable(QString::number(endedAfter)));
        QTest::qWait(200);
        QCOMPARE(sinkMuted(QStringLiteral("speakers")), std::optional<bool>(false));
    }

    // Calls that come together run in the order they came: the read sees the mute before it.
    void callsRunOneAtATime() {
        PulseAudioOutputMuteBackend backend;
        const std::uint32_t speakers = awaited(backend.read()).deviceID;
        // The read is queued behind the mute and runs after it, so it sees the mute even though
        // neither task was awaited before both were created.
        QCoro::Task<> muting = backend.setMuted(true, speakers);
        QCoro::Task<OutputMuteSnapshot> reading = backend.read();
        awaited(std::move(muting));
        QVERIFY(awaited(std::move(reading)).muted);
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop the backend's tasks need.
QTEST_GUILESS_MAIN(TestPulseAudioOutputMuteBackend)
#include "tst_PulseAudioOutputMuteBackend.moc"
