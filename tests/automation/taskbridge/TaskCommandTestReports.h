#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUuid>

namespace talvorn::testing {

// One report file as the wrapper writes it, each line settable so a case can spoil exactly one.
struct WrapperReport {
    QByteArray version = "1";
    QByteArray session;
    QByteArray invocation;
    QByteArray kind = "build";
    QByteArray title = QByteArray("Compile the app").toBase64();
    QByteArray state = "running";
    QByteArray exitCode = "-1";
    QByteArray signal = "0";
    QByteArray folder;

    WrapperReport(const QUuid& sessionId, const QUuid& invocationId)
        : session(taskIdText(sessionId).toLatin1()), invocation(taskIdText(invocationId).toLatin1()) {}

    WrapperReport& ended(int code, int sig = 0) {
        state = "exit";
        exitCode = QByteArray::number(code);
        signal = QByteArray::number(sig);
        return *this;
    }
    QByteArray bytes() const {
        return version + '\n' + session + '\n' + invocation + '\n' + kind + '\n' + title + '\n' + state + '\n' + exitCode
            + '\n' + signal + '\n' + folder + '\n';
    }
    QString fileName() const { return QString::fromLatin1(invocation).toUpper() + QStringLiteral(".report"); }
    // Placed as the wrapper places it: private to the user, under its final name.
    bool writeInto(const QString& folder) const {
        QFile file(folder + u'/' + fileName());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes()) == bytes().size()
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

} // namespace talvorn::testing
