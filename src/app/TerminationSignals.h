// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace zorvik {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so a logout or Ctrl-C ends Zorvik
// through its normal quit path (which releases every keep-awake hold) instead of killing it with
// holds still registered. The handler only writes a byte to a socket; everything else happens in
// the event loop. One instance per process.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    QList<int> signals_;
};

} // namespace zorvik
