// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WorkModesPanelState.h"

#include <QTest>

using namespace zorvik;

// Checks WorkModesPanelState, a value of six flags from which the panel derives its switches, the
// cafe retry, the privacy button and the caption. derivedValues_data gives one row for each
// combination that decides a result. derivedValues compares all six derived values against that
// row. fieldsInOrderAndEquality pins the brace order of the fields and checks that each flag takes
// part in equality.
class TestWorkModesPanelState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every derived value for the combinations that decide them.
    void derivedValues_data() {
        QTest::addColumn<WorkModesPanelState>("state");
        QTest::addColumn<bool>("cafeSwitch");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("presentationSwitch");
        QTest::addColumn<QString>("buttonTitle");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::addColumn<QString>("caption");

        // The texts are compared literally in the SystemWords::macOS() wording, so any change of
        // wording in WorkModesPanelState must be made here too.
        const QString lock = QStringLiteral("鎖定 Mac");
        const QString back = QStringLiteral("我回來了");
        const QString idle = QStringLiteral("鎖定 Mac，避免閒置睡眠");
        const QString waiting = QStringLiteral("正在等待鎖定要求…");
        const QString completed =
            QStringLiteral("鎖定要求已完成；離開前請確認鎖定畫面，解鎖後可按「我回來了」");
        const QString cleanup = QStringLiteral("需要還原暫時狀態");

        // cafeActive, cafeNeedsRecovery, presentationActive, privacyNeedsCleanup, pending, completed
        QTest::newRow("nothing on") << WorkModesPanelState{} << true << false << true << lock << true << idle;
        // When cleanup is needed, the button keeps the back title and stays enabled even while a
        // request runs, while the caption still shows waiting.
        QTest::newRow("break on, request still running")
            << WorkModesPanelState{false, false, false, true, true, false} << false << false << true << back
            << true << waiting;
        // This is the only row with the button disabled: a pending request with no cleanup.
        QTest::newRow("only a request running")
            << WorkModesPanelState{false, false, false, false, true, false} << true << false << true << lock
            << false << waiting;
        // During a break, the cafe switch stays enabled only while cafe mode is active, and the
        // next row shows it disabled once cafe mode is off.
        QTest::newRow("break on beside running cafe mode")
            << WorkModesPanelState{true, false, false, true, false, true} << true << false << true << back
            << true << completed;
        QTest::newRow("break on, cafe mode off")
            << WorkModesPanelState{false, false, false, true, false, true} << false << false << true << back
            << true << completed;
        // Recovery shows the retry and disables the cafe switch, while the presentation switch
        // stays enabled only if presentation mode is on.
        QTest::newRow("cafe recovery beside presentation mode")
            << WorkModesPanelState{false, true, true, false, false, false} << false << true << true << lock
            << true << idle;
        QTest::newRow("cafe recovery, presentation off")
            << WorkModesPanelState{false, true, false, false, false, false} << false << true << false << lock
            << true << idle;
        QTest::newRow("cafe recovery while still running")
            << WorkModesPanelState{true, true, false, false, false, false} << false << true << false << lock
            << true << idle;
        // Cleanup with no completed request shows the cleanup caption instead of the completed
        // one.
        QTest::newRow("break left to undo without a completed request")
            << WorkModesPanelState{false, false, false, true, false, false} << false << false << true << back
            << true << cleanup;
        // A completed flag left from an earlier break says nothing once no break is on.
        QTest::newRow("completed without a break")
            << WorkModesPanelState{false, false, false, false, false, true} << true << false << true << lock
            << true << idle;
    }

    void derivedValues() {
        QFETCH(WorkModesPanelState, state);
        QFETCH(bool, cafeSwitch);
        QFETCH(bool, retry);
        QFETCH(bool, presentationSwitch);
        QFETCH(QString, buttonTitle);
        QFETCH(bool, buttonEnabled);
        QFETCH(QString, caption);
        QCOMPARE(state.cafeSwitchEnabled(), cafeSwitch);
        QCOMPARE(state.cafeRetryVisible(), retry);
        QCOMPARE(state.presentationSwitchEnabled(), presentationSwitch);
        QCOMPARE(state.privacyButtonTitle(SystemWords::macOS()), buttonTitle);
        QCOMPARE(state.privacyButtonEnabled(), buttonEnabled);
        QCOMPARE(state.privacyCaption(SystemWords::macOS()), caption);
    }

    // The six fields in constructor order, each taking part in equality.
    void fieldsInOrderAndEquality() {
        // The values alternate, so swapping two neighbouring fields in brace order would fail the
        // checks below.
        const WorkModesPanelState state{true, false, true, false, true, false};
        QVERIFY(state.cafeActive && state.presentationActive && state.privacyRequestPending);
        QVERIFY(!state.cafeNeedsRecovery && !state.privacyNeedsCleanup && !state.privacyRequestCompleted);
        // The loop flips one field at a time through a member pointer, so a field left out of !=
        // would make that copy compare equal.
        for (bool WorkModesPanelState::*field :
             {&WorkModesPanelState::cafeActive, &WorkModesPanelState::cafeNeedsRecovery,
              &WorkModesPanelState::presentationActive, &WorkModesPanelState::privacyNeedsCleanup,
              &WorkModesPanelState::privacyRequestPending, &WorkModesPanelState::privacyRequestCompleted}) {
            WorkModesPanelState other = state;
            other.*field = !(other.*field);
            QVERIFY(other != state);
        }
        QCOMPARE(WorkModesPanelState(state), state);
    }
};

// Lets QTest::addColumn and QFETCH carry the state through QVariant.
Q_DECLARE_METATYPE(zorvik::WorkModesPanelState)

QTEST_GUILESS_MAIN(TestWorkModesPanelState)
#include "tst_WorkModesPanelState.moc"
