#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace talvorn {

// Turns SIGTERM, SIGINT and SIGHUP (logout, systemd, Ctrl+C) into `terminationRequested` on the main
// thread, so the application quits normally: the unfinished-launch counter is removed and a pending
// relaunch still runs. The handler only writes the signal's number to a pipe that the event loop
// watches; a second signal of the same kind gets the default action. One per process; destroying it
// gives the signals their default action back.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace talvorn
