#pragma once

#include "TALVORN/automation/agents/AgentSignal.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <utility>

namespace talvorn {

// Follows the agents' session logs as they grow: only what was appended since the last look is read,
// cut into complete lines and turned into signals, one batch per file that said more than who it is.
// Blocking; the owner calls it off the main thread, one call at a time.
class AgentLogReader {
public:
    struct FileState {
        quint64 device = 0;
        quint64 inode = 0;
        quint64 offset = 0;
        // The start of a line whose line feed has not been read yet.
        QByteArray pending;
        bool skippingLongLine = false;
        std::optional<QString> sessionID;
        std::optional<QString> folder;
        bool isSubagent = false;
        // When the file was last read, in calls: the stalest leaves first when the table is full.
        quint64 readAt = 0;
    };

    struct Batch {
        AgentSource source = AgentSource::claudeCode;
        QString sessionID;
        std::optional<QString> folder;
        bool isSubagent = false;
        QList<AgentSignal> signalList;
        friend bool operator==(const Batch&, const Batch&) = default;
    };

    static constexpr int mostFiles = 512;
    static constexpr qint64 chunkBytes = 1048576;
    static constexpr qint64 headBytes = 262144;

    // Files born before `startedAt` (less two seconds) are followed from the size they had when
    // following began (see rememberSizes), else from their end.
    explicit AgentLogReader(QDateTime startedAt);

    // Notes the size of every log below `folders` (no hidden entries, no links), so the change that
    // wakes an old session (a resumed one) is read rather than taken as the starting point.
    // Call it once when following begins, before the first read.
    void rememberSizes(const QStringList& folders);
    static constexpr int mostRememberedSizes = 65536;

    QList<Batch> read(const QList<std::pair<QString, AgentSource>>& paths);
    QDateTime startedAt() const { return m_startedAt; }
    int followedFiles() const;

    // The first session named in the first 256 KiB of the file.
    static std::optional<AgentSignal> headSessionSignal(const QString& path, AgentSource source);

private:
    std::optional<Batch> readFile(const QString& path, AgentSource source);

    mutable std::mutex m_mutex;
    QDateTime m_startedAt;
    QHash<QString, FileState> m_files;
    struct StartingSize {
        quint64 device = 0;
        quint64 inode = 0;
        quint64 size = 0;
    };
    QHash<QString, StartingSize> m_startingSizes;
    quint64 m_calls = 0;
};

} // namespace talvorn
