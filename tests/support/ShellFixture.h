// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeShellFeatures.h"
#include "FakeShellPlatform.h"
#include "StoreFixture.h"
#include "core/PersistentSettingRecovery.h"
#include "shell/AppDelegate.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace zorvik::testing {

// A shell over a store on fakes, with the desktop replaced by a recorder, a clock the test sets,
// and a recovery journal in a temporary folder that starts with `journal` (no file when empty). The
// journal's restoration reaches the same fake system as the store, through backends of its own.
// With `withFeatures` the shell also has the feed, the login item and the headphones, on the fakes
// in `features`.
struct ShellFixture {
    // Puts what the test wants at the journal's path before the journal reads it.
    using JournalMaker = std::function<void(const QString& path)>;

    explicit ShellFixture(const QByteArray& journal = {}, bool withFeatures = false)
        : ShellFixture(writing(journal), withFeatures) {}

    explicit ShellFixture(const JournalMaker& makeJournal, bool withFeatures = false)
        : recovery(makeRecovery(folder, makeJournal)),
          shell(
              platform, recovery, parts.makeStore(),
              [this] {
                  ++recoveryBackendsMade;
                  return RecoveryBackends{std::make_unique<FakeDesktopBackend>(parts.system),
                                          std::make_unique<FakeAppearanceBackend>(parts.system),
                                          std::make_unique<FakeOutputMuteBackend>(parts.system)};
              },
              withFeatures ? features.make() : ShellFeatures{}) {}

    // Termination requests then go through the shell, as on a real platform.
    void answerTerminationRequests() { platform.termination.setDelegate(&shell); }

    // A journal file holding `journal`; none when it is empty.
    static JournalMaker writing(const QByteArray& journal) {
        return [journal](const QString& path) {
            if (journal.isEmpty())
                return;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(journal) != journal.size())
                qFatal("cannot write the test journal");
        };
    }

    static std::shared_ptr<PersistentSettingRecovery> makeRecovery(const QTemporaryDir& folder,
                                                                   const JournalMaker& makeJournal) {
        const QString path = folder.filePath(QStringLiteral("setting-recovery-v1.json"));
        makeJournal(path);
        return std::make_shared<PersistentSettingRecovery>(path);
    }

    QTemporaryDir folder;
    StoreParts parts;
    double& now = parts.now; // seconds on the store's clocks
    FakeAssertionBackend::State& backend = parts.backend;
    std::shared_ptr<PowerAssertionManager>& power = parts.power;
    int recoveryBackendsMade = 0;
    FakeShellFeatures features;
    FakeShellPlatform platform;
    std::shared_ptr<PersistentSettingRecovery> recovery;
    AppDelegate shell;
};

} // namespace zorvik::testing
