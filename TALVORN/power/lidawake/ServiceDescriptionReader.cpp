/*
 * Runs one external command at a time and gives its output to everyone who asked while it ran. The
 * first read starts the process and a timer; later ones only join the waiting list. Normal end,
 * too much output, a failed start and the time limit all go through one answer step, which stops
 * the timer and cuts the process's signals first, so no second outcome can follow.
 */
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace talvorn {

ServiceDescriptionReader::ServiceDescriptionReader(QString program, QStringList arguments, int timeoutMilliseconds,
                                                   QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)), m_timeout(timeoutMilliseconds) {}

void ServiceDescriptionReader::read(std::function<void(std::optional<QString>)> done) {
    m_waiting.append(std::move(done));
    // More than one entry means a run is already under way, and its answer will serve this caller
    // too.
    if (m_waiting.size() > 1)
        return;
    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments(m_arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    auto output = std::make_shared<QByteArray>();
    auto overflowed = std::make_shared<bool>(false);
    QPointer<ServiceDescriptionReader> self(this);
    // Answers once, from the event loop, and lets the process go.
    auto answer = [self, process, timer](std::optional<QString> result) {
        timer->stop();
        QObject::disconnect(process, nullptr, self, nullptr);
        // Deleting a running QProcess blocks until it ends, so a killed one is deleted only when
        // it reports its end.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        } else {
            process->deleteLater();
        }
        if (!self)
            return;
        // The list is emptied before the callbacks run, so a read made from inside one starts a
        // new run.
        const auto waiting = std::exchange(self->m_waiting, {});
        for (const auto& callback : waiting)
            callback(result);
    };
    connect(process, &QProcess::readyReadStandardOutput, this, [process, output, overflowed, answer] {
        output->append(process->readAllStandardOutput());
        if (output->size() > byteLimit && !*overflowed) {
            *overflowed = true;
            answer(std::nullopt);
        }
    });
    connect(process, &QProcess::finished, this, [process, output, answer](int, QProcess::ExitStatus) {
        // Takes what is still buffered, so the size is checked again. The exit code is not looked
        // at: a failing command answers with whatever it wrote.
        output->append(process->readAllStandardOutput());
        if (output->size() > byteLimit)
            answer(std::nullopt);
        else
            answer(QString::fromUtf8(*output));
    });
    // Only a failed start is handled here, because no `finished` signal follows it; after a crash
    // one does.
    connect(process, &QProcess::errorOccurred, this, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(std::nullopt);
    });
    connect(timer, &QTimer::timeout, this, [answer] { answer(std::nullopt); });
    timer->start(m_timeout);
    process->start(QIODevice::ReadOnly);
}

} // namespace talvorn
