#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace talvorn::platform {

// The log's subsystem; every category is named "<subsystem>.<Category>" so that one filter rule
// ("talvorn.*") selects them all.
inline constexpr char logSubsystem[] = "talvorn";

Q_DECLARE_LOGGING_CATEGORY(lcWindowManagement)
Q_DECLARE_LOGGING_CATEGORY(lcWindowActivation)
Q_DECLARE_LOGGING_CATEGORY(lcRecording)

// Routes every Qt message to the journal when stderr is connected to it ($JOURNAL_STREAM names
// stderr's device and inode, as systemd sets it for services and many session launchers), each line
// prefixed with its syslog priority "<N>"; otherwise to stderr as Qt formats it. Call once, early in
// main.
void installLogHandler();

// Whether `journalStream` ("<device>:<inode>") names the file open on `fd`.
bool isJournalStream(const QByteArray& journalStream, int fd);
// The bytes written for one message: one line per line of `text`, each with the priority prefix
// when going to the journal.
QByteArray formatLogLines(QtMsgType type, const QString& text, bool journal);

} // namespace talvorn::platform
