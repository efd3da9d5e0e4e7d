#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

class QProcess;

namespace talvorn {

// One long-lived `serve` run of the now-playing helper, asked one line at a time and answering one
// line each, in order: a reading costs a message on a bus connection that is already open, not a
// process and a connection of its own. The run starts with the first request and again after it
// ended. A request not answered within its time limit, a reply over its byte limit, or a run that
// ends, fails that request and every one behind it with nothing, and ends the run.
//
// Main thread. `done` is called once, later, on the main thread; never after the channel is gone.
class NowPlayingHelperChannel final : public QObject {
public:
    explicit NowPlayingHelperChannel(QString program, QObject* parent = nullptr);
    ~NowPlayingHelperChannel() override;

    // `words` are the verb and its arguments: fixed words, numbers and player names, none holding a
    // space or a control character (a request that does is failed without being sent).
    void request(const QStringList& words, qint64 byteLimit, std::function<void(std::optional<QByteArray>)> done,
                 int timeLimitMs);
    // The helper's process id while a run stands; 0 otherwise.
    qint64 processId() const;

private:
    struct Pending {
        qint64 byteLimit = 0;
        qint64 deadlineMs = 0;
        std::function<void(std::optional<QByteArray>)> done;
    };
    bool start();
    void readReplies();
    void failAll();
    void armDeadline();

    QString m_program;
    QProcess* m_process = nullptr;
    std::deque<Pending> m_pending;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    QTimer m_deadline;
};

} // namespace talvorn
