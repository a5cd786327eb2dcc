#pragma once

#include "FakeShellFeatures.h"
#include "FakeShellPlatform.h"
#include "StoreFixture.h"
#include "core/PersistentSettingRecovery.h"
#include "shell/AppDelegate.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace zorvik::testing {

// A shell over a store on fakes, with the desktop replaced by a recorder, a clock the test sets,
// and a recovery journal in a temporary folder that starts with `journal` (no file when empty). The
// journal's restoration reaches the same fake system as the store, through backends of its own.
// With `withFeatures` the shell also has the feed, the login item and the headphones, on the fakes
// in `features`.
struct ShellFixture {
    explicit ShellFixture(const QByteArray& journal = {}, bool withFeatures = false)
        : recovery(makeRecovery(folder, journal)),
          shell(
              platform, recovery, parts.makeStore(ProductCapabilities::free(), [this] { return now; }),
              [this] {
                  ++recoveryBackendsMade;
                  return RecoveryBackends{std::make_unique<FakeDesktopBackend>(parts.system),
                                          std::make_unique<FakeAppearanceBackend>(parts.system),
                                          std::make_unique<FakeOutputMuteBackend>(parts.system)};
              },
              withFeatures ? features.make() : ShellFeatures{}) {}

    // Termination requests then go through the shell, as on a real platform.
    void answerTerminationRequests() { platform.termination.setDelegate(&shell); }

    static std::shared_ptr<PersistentSettingRecovery> makeRecovery(const QTemporaryDir& folder,
                                                                   const QByteArray& journal) {
        const QString path = folder.filePath(QStringLiteral("setting-recovery-v1.json"));
        if (!journal.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(journal) != journal.size())
                qFatal("cannot write the test journal");
        }
        return std::make_shared<PersistentSettingRecovery>(path);
    }

    double now = 1000; // seconds on the store's clocks
    QTemporaryDir folder;
    StoreParts parts;
    FakeAssertionBackend::State& backend = parts.backend;
    std::shared_ptr<PowerAssertionManager>& power = parts.power;
    int recoveryBackendsMade = 0;
    FakeShellFeatures features;
    FakeShellPlatform platform;
    std::shared_ptr<PersistentSettingRecovery> recovery;
    AppDelegate shell;
};

} // namespace zorvik::testing
