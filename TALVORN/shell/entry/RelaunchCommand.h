#pragma once

#include <QString>
#include <QStringList>

namespace talvorn {

// The detached command that opens TALVORN again once this process has ended: "/bin/sh" with a fixed
// script. The pid, the application's path and the new instance's arguments reach the script only as
// positional parameters, never as script text, so no path or argument can change what it runs.
struct RelaunchCommand {
    QString program;
    QStringList arguments;

    // The script waits (about 30 seconds at most, else it gives up without opening anything) until
    // the process is gone or only a zombie, then starts the program; a start counts when the new
    // process still runs a second later; three tries, a second apart. Ends with status 0 on success,
    // 1 when it gave up waiting or all three tries failed; then, when a failure note was given, it
    // writes that file with one word: failureWaited or failureStart.
    static QString script();
    static inline const QString failureWaited = QStringLiteral("waited");
    static inline const QString failureStart = QStringLiteral("start");
};

// `applicationPath` is the executable captured at launch (an update may have replaced the file since).
// `failureNote` is the file the script writes when it could not open the program (none when empty),
// since nobody is left to hear of it then.
RelaunchCommand makeRelaunchCommand(const QString& applicationPath, qint64 processID,
                                    const QStringList& arguments, const QString& failureNote = {});

} // namespace talvorn
