/*
 * Turns each Qt message into bytes and writes them to stderr, in the journal's form when stderr
 * leads there. `installLogHandler` settles that form in `journalForStderr` before it installs
 * `handleMessage`, because messages may come from any thread as soon as the handler is in. From
 * then on the flag is only read, and each message passes through `formatLogLines` to
 * `writeToStderr`.
 */
#include "platform/log/Log.h"

#include <QStringList>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

Q_LOGGING_CATEGORY(lcWindowManagement, "talvorn.WindowManagement")
Q_LOGGING_CATEGORY(lcWindowActivation, "talvorn.WindowActivation")
Q_LOGGING_CATEGORY(lcRecording, "talvorn.Recording")

namespace {

// syslog priorities.
int priority(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return 7;
    case QtInfoMsg:
        return 6;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 2;
    }
    return 6;
}

bool journalForStderr = false;

// `write` may take fewer bytes than offered, so the loop goes on from `written`. An interrupted
// call is repeated; any other failure drops the rest of the message.
void writeToStderr(const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(STDERR_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return;
        written += result;
    }
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    writeToStderr(formatLogLines(type, qFormatLogMessage(type, context, message), journalForStderr));
}

} // namespace

bool isJournalStream(const QByteArray& journalStream, int fd) {
    const qsizetype colon = journalStream.indexOf(':');
    // An unset variable arrives empty and has no colon. "8:1234" gives device 8 and inode 1234.
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = journalStream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = journalStream.mid(colon + 1).toULongLong(&inodeOk);
    struct stat status;
    if (!deviceOk || !inodeOk || ::fstat(fd, &status) != 0)
        return false;
    // Both numbers must match, since an inode is unique only within its device. A child process
    // can inherit the variable while its stderr was redirected elsewhere, so its presence alone
    // proves nothing.
    return qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}

QByteArray formatLogLines(QtMsgType type, const QString& text, bool journal) {
    if (!journal)
        return text.toUtf8() + '\n';
    // A warning "a\nb" becomes "<4>a\n<4>b\n".
    const QByteArray prefix = '<' + QByteArray::number(priority(type)) + '>';
    QByteArray bytes;
    // The journal takes each line as its own entry; every one keeps the message's priority.
    for (const QString& line : text.split(QLatin1Char('\n')))
        bytes += prefix + line.toUtf8() + '\n';
    return bytes;
}

void installLogHandler() {
    journalForStderr = isJournalStream(qgetenv("JOURNAL_STREAM"), STDERR_FILENO);
    qInstallMessageHandler(handleMessage);
}

} // namespace talvorn::platform
