/*
 * Runs the KDE Connect client as a child process, once to list reachable devices and once for
 * every item shared, and reports through callbacks. look() keeps the first device id listed, and
 * share() needs that id before it starts. Items go one at a time, each begun by the callback of
 * the one before it. The callbacks hold a QPointer to the object, so an answer that outlives it is
 * dropped.
 */
#include "TALVORN/island/controller/KdeConnectShare.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace talvorn {

namespace {

// Runs the client with `arguments` (never through a shell: a dropped file's name is one argument
// whatever it holds) and hands its exit and standard output to `done` on the main thread; a client
// that does not start, crashes or overruns the limit answers as a failure.
void runClient(QObject* context, const QString& program, const QStringList& arguments,
               std::function<void(bool ok, const QByteArray& output, const QByteArray& errors)> done) {
    auto* process = new QProcess(context);
    auto answered = std::make_shared<bool>(false);
    // Exit, start failure and timeout can each report the same run. The flag is shared by all
    // copies of this lambda, so the first report wins and `done` runs once.
    const auto answer = [process, answered, done](bool ok) {
        if (std::exchange(*answered, true))
            return;
        const QByteArray output = ok ? process->readAllStandardOutput() : QByteArray();
        const QByteArray errors = process->readAllStandardError();
        process->deleteLater();
        done(ok, output, errors);
    };
    QObject::connect(process, &QProcess::finished, context, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    // A process that fails to start emits no finished signal, so it has to be answered here.
    QObject::connect(process, &QProcess::errorOccurred, context, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(false);
    });
    // The process is the timer's context, so deleting it cancels the timeout. The finished signal
    // that kill() brings about finds the run already answered.
    QTimer::singleShot(KdeConnectShare::answerLimitMs, process, [process, answer] {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            answer(false);
        }
    });
    process->start(program, arguments);
}

} // namespace

// findExecutable gives an empty string when the client is not on PATH, and isInstalled() reads
// that as not installed.
KdeConnectShare::KdeConnectShare(QString program, QObject* parent)
    : QObject(parent)
    , m_program(program.isEmpty() ? QStandardPaths::findExecutable(programName) : std::move(program)) {}

void KdeConnectShare::look() {
    if (!isInstalled() || std::exchange(m_looking, true))
        return;
    runClient(this, m_program, {QStringLiteral("--list-available"), QStringLiteral("--id-only")},
              [self = QPointer(this)](bool ok, const QByteArray& output, const QByteArray&) {
                  if (!self)
                      return;
                  self->m_looking = false;
                  // Stays empty when the run fails, so a failed look also forgets the device known
                  // before.
                  std::optional<QString> found;
                  if (ok)
                      for (const QByteArray& line : output.split('\n'))
                          if (const QString id = QString::fromUtf8(line.trimmed()); !id.isEmpty()) {
                              found = id;
                              break;
                          }
                  if (found == self->m_device)
                      return;
                  // A switch from one device to another replaces the id without a signal, since
                  // readiness stays the same.
                  const bool changed = found.has_value() != self->m_device.has_value();
                  self->m_device = found;
                  if (changed)
                      emit self->deviceReadyChanged();
              });
}

void KdeConnectShare::share(const QList<QUrl>& items, std::function<void(std::expected<void, QString>)> done) {
    if (!m_device) {
        done(std::unexpected(QStringLiteral("No paired device is reachable through KDE Connect.")));
        return;
    }
    shareNext(items, std::move(done));
}

void KdeConnectShare::shareNext(QList<QUrl> items, std::function<void(std::expected<void, QString>)> done) {
    if (items.isEmpty()) {
        done({});
        return;
    }
    const QUrl item = items.takeFirst();
    const QString shared = item.isLocalFile() ? item.toLocalFile() : item.toString(QUrl::FullyEncoded);
    runClient(this, m_program, {QStringLiteral("--device"), *m_device, QStringLiteral("--share"), shared},
              [self = QPointer(this), items, done](bool ok, const QByteArray&, const QByteArray& errors) {
                  if (!self)
                      return;
                  // A failure ends the chain: items already sent stay sent, and the rest are not
                  // tried.
                  if (!ok) {
                      const QString said = QString::fromUtf8(errors.trimmed());
                      done(std::unexpected(said.isEmpty() ? QStringLiteral("KDE Connect did not take the item.")
                                                          : QStringLiteral("KDE Connect did not take the item: %1").arg(said)));
                      return;
                  }
                  self->shareNext(items, done);
              });
}

} // namespace talvorn
