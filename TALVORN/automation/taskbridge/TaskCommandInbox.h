#pragma once

#include "TALVORN/automation/taskbridge/TaskCommandReport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// The private folder the terminal wrapper and the application exchange files in: the application's
// "session" file, the wrapper's "<invocation>.report" files and the application's "<invocation>.ack"
// answers. The folder must be a real directory of this user with nothing for group or others; every
// file call goes relative to one descriptor of it, opened without following a link and checked through
// that descriptor, so the folder cannot be swapped between the check and the use. Reports are read
// through their own no-follow descriptor and removed only while the name still holds the file read.
//
// Not thread-safe: the controller runs every call on one serial executor, away from the main thread.
// Failures are full sentences for the user.
class TaskCommandInbox final {
public:
    static constexpr int maxPendingReports = 128;
    static constexpr int reportsPerCollect = 32;

    explicit TaskCommandInbox(QString directory);

    const QString& directory() const { return m_directory; }
    const std::optional<QUuid>& session() const { return m_session; }

    // Creates the folder (0700) when needed, makes `session` the open one, removes what older sessions
    // left and writes the session file.
    std::expected<void, QString> open(const QUuid& session, bool includesWorkingFolder);
    // Rewrites the session file with the new folder choice, for the open session only.
    std::expected<void, QString> updateSession(const QUuid& session, bool includesWorkingFolder);
    // Ends the session when it is the open one (two absent sessions match) and removes the inbox files;
    // a failed removal is ignored.
    void close(const std::optional<QUuid>& session);
    // Up to 32 pending reports of the open session in ascending file-name order, each removed once read.
    // Files that are not single-link private regular files of this user are left in place unread; a
    // report that does not parse, or belongs to another session, is removed and dropped.
    std::expected<QList<TaskCommandReport>, QString> collectReports(const QUuid& session);
    // "<session>\n<task or rejected>\n<message>\n" under "<invocation>.ack".
    std::expected<void, QString> acknowledge(const QUuid& invocation, const QUuid& session,
                                             const std::optional<QUuid>& task, const QString& message);
    // Removes the invocation's report and acknowledgement, each if present; never fails.
    void discard(const QUuid& invocation, const QUuid& session);

    std::expected<void, QString> validateDirectory() const;
    // A fresh "<UUID>.tmp" made exclusively with mode 0600, written in one call and renamed over `name`.
    std::expected<void, QString> writeAtomically(const QByteArray& bytes, const QString& name) const;
    // The session file and every "<UUID>.report", ".ack" and ".tmp"; other entries stay.
    std::expected<void, QString> removeInboxFiles() const;

private:
    bool matches(const QUuid& session) const { return m_session && *m_session == session; }

    QString m_directory;
    std::optional<QUuid> m_session;
};

} // namespace talvorn
