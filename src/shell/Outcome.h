// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1Char>
#include <QString>

namespace zorvik {

// Who hears how an operation went: the person at the screen, through an alert, or the caller only
// (a script, which gets it as its answer; an alert would wait for someone at the screen while the
// script waits, and would pull the focus from whatever the user is doing).
enum class Report { alert, toCaller };

// How an operation someone asked the shell for went, in the shell's words: the alert's title and
// its text, and a code the scripting interface names. A notice (the user changed something
// meanwhile) is not a failure: that operation is done.
struct Outcome {
    enum class Code {
        done,
        failed,       // the system did not do what was asked; `detail` says why
        notSaved,     // a setting could not be written
        refused,      // not now: what runs, or is still to be put back, does not allow it
        notConfirmed, // the lock request did not confirm that the screen is locked
        notRestored,  // something Zorvik changed could not be put back, so it stays open
        pending,      // an earlier request of the same kind is still being answered
        quitting,     // Zorvik ended while the operation ran
    };

    Code code = Code::done;
    QString title;
    QString detail;

    static Outcome done() { return {}; }
    bool succeeded() const { return code == Code::done; }
    // The title and the detail, one per line, as a script shows them.
    QString text() const {
        if (title.isEmpty() || detail.isEmpty())
            return title.isEmpty() ? detail : title;
        return title + QLatin1Char('\n') + detail;
    }
};

} // namespace zorvik
