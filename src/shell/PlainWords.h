// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

// What a failure says to the user. Failures carry the system's own words for whoever reads the
// log: D-Bus error names, service names, folder paths, an English diagnostic from a backend. The
// panel's banner and the alerts show only the sentence before them, so that the user reads what
// did not happen in their own language; `shortened` says that the log holds more.
struct PlainWords {
    QString text;
    bool shortened = false;
    // Every line was technical: `text` says only that the operation did not finish.
    bool nothingLeft = false;
};

// Each line keeps its words up to where the technical part starts (a run of Latin letters other
// than Zorvik's name and `ownNames`, such as the modes' names on a system that keeps them in
// English; a path; a D-Bus name). A line left as a bare label ("深色／淺色模式：")
// says it did not happen; a line with nothing left goes. When something was cut, a last line
// says where the details are.
PlainWords plainWords(const QString& detail, const QStringList& ownNames = {});

} // namespace zorvik
