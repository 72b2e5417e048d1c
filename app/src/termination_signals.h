// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGINT and SIGHUP delivered as a Qt signal on the event loop, through a
// self-pipe the signal handler writes to and a QSocketNotifier reads. A logout's SIGTERM
// otherwise ends the process without running any of Qt's hooks.

#include <QObject>

class QSocketNotifier;

namespace zelvano::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one instance may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool Installed() const { return notifier_ != nullptr; }

signals:
    void Received(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zelvano::app
