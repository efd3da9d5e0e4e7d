#pragma once

#include "TALVORN/devices/media/MediaSchedule.h"
#include "TALVORN/devices/media/NowPlayingStreaming.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QProcess;

namespace talvorn {

// One long-running watcher (the helper's "watch"), launched while the stream is wanted and relaunched
// with a growing delay whenever it ends; each line it prints becomes one state. Main thread.
class NowPlayingStream final : public QObject, public NowPlayingStreaming {
    Q_OBJECT
public:
    // The relaunch waits run on `after` (MediaSchedule::system()'s timers when empty).
    explicit NowPlayingStream(QString program, QStringList arguments = {QStringLiteral("watch")},
                              MediaSchedule::After after = {}, QObject* parent = nullptr);
    ~NowPlayingStream() override;

    bool isLive() const override { return m_live; }
    void start() override;
    void stop() override;

    bool isWanted() const { return m_wanted; }
    bool isRunning() const { return m_process != nullptr; }
    double restartDelay() const { return m_restartDelay; }
    qint64 generation() const { return m_generation; }
    bool restartPending() const { return bool(m_cancelRestart); }
    // The watcher's process id while one runs, else 0.
    qint64 processId() const;

    static constexpr qsizetype bufferLimit = 262144;
    static constexpr double maximumRestartDelay = 30;

    // The output of the watcher of `generation`; public so tests can feed chunks as the pipe would.
    void consumeOutput(const QByteArray& bytes, qint64 generation);

private:
    void launch();
    void scheduleRestart(qint64 generation);
    void endProcess();

    QString m_program;
    QStringList m_arguments;
    MediaSchedule::After m_after;
    bool m_live = false;
    bool m_wanted = false;
    QProcess* m_process = nullptr;
    qint64 m_generation = 0;
    QByteArray m_buffer;
    double m_restartDelay = 1.0;
    std::function<void()> m_cancelRestart;
};

} // namespace talvorn
