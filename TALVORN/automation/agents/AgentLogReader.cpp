/*
 * Turns the text added to session logs since the last look into batches of agent signals. For each
 * path, a stored state holds how far the file was read, an unfinished line and what is known of
 * its session, so the next read goes on from there. Sizes remembered before the first read let
 * logs that already existed start from that point instead of from their end. One mutex guards the
 * states, the remembered sizes and the call counter, and the private helpers rely on the caller
 * holding it.
 */
#include "TALVORN/automation/agents/AgentLogReader.h"

#include "platform/files/FileDescriptor.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Descriptor = platform::FileDescriptor;

// Never through a link, never blocking on a pipe someone put in a log's place.
int openLog(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

struct Facts {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 bornAt = 0; // seconds; the change time where the file system keeps no birth time
};

// Gives nothing for a missing path, a link or anything but a regular file, so callers treat these
// alike.
std::optional<Facts> factsOf(const QString& path) {
    struct statx info{};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME | STATX_CTIME, &info)
            != 0
        || !S_ISREG(info.stx_mode))
        return std::nullopt;
    Facts facts;
    // Packs both halves of the device number into one value to compare: major 8, minor 1 becomes
    // 0x800000001.
    facts.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    facts.inode = info.stx_ino;
    facts.size = qint64(std::min<quint64>(info.stx_size, quint64(std::numeric_limits<qint64>::max())));
    facts.bornAt = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    return facts;
}

// The path may be replaced between the look at its facts and the opening, so the open descriptor
// is checked again before its bytes count towards the stored offset.
bool sameFile(int fd, const Facts& facts) {
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && quint64(info.st_ino) == facts.inode;
}

} // namespace

AgentLogReader::AgentLogReader(QDateTime startedAt) : m_startedAt(std::move(startedAt)) {}

// Must run before the first read of a file to matter for it. The limit spans all folders together;
// an older log past it is first read from its end.
void AgentLogReader::rememberSizes(const QStringList& folders) {
    std::lock_guard lock(m_mutex);
    for (const QString& folder : folders) {
        // Hidden entries and links are left out, as the usage scan leaves them out.
        QDirIterator logs(folder, {QStringLiteral("*.jsonl")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (logs.hasNext() && m_startingSizes.size() < mostRememberedSizes) {
            const QString path = logs.next();
            if (const auto facts = factsOf(path))
                m_startingSizes.insert(path, {facts->device, facts->inode, quint64(facts->size)});
        }
    }
}

int AgentLogReader::followedFiles() const {
    std::lock_guard lock(m_mutex);
    return int(m_files.size());
}

// Batches keep the order of the paths, and files without turn signals add none. The lock is held
// for the whole pass, so concurrent calls cannot read the same bytes twice.
QList<AgentLogReader::Batch> AgentLogReader::read(const QList<std::pair<QString, AgentSource>>& paths) {
    std::lock_guard lock(m_mutex);
    ++m_calls;
    QList<Batch> batches;
    for (const auto& [path, source] : paths) {
        if (auto batch = readFile(path, source))
            batches.append(*batch);
    }
    return batches;
}

// Looks only at complete lines within the first headBytes; a line cut off there has no line feed
// and is ignored.
std::optional<AgentSignal> AgentLogReader::headSessionSignal(const QString& path, AgentSource source) {
    Descriptor fd(openLog(path));
    if (fd.get() < 0)
        return std::nullopt;
    QByteArray head(headBytes, Qt::Uninitialized);
    ssize_t got = -1;
    do {
        got = ::pread(fd.get(), head.data(), size_t(head.size()), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    head.truncate(got);
    qsizetype from = 0;
    for (qsizetype feed = head.indexOf('\n'); feed >= 0; from = feed + 1, feed = head.indexOf('\n', from)) {
        for (const AgentSignal& signal : AgentSignal::signalsOf(head.mid(from, feed - from), source)) {
            if (signal.kind == AgentSignal::Kind::session)
                return signal;
        }
    }
    return std::nullopt;
}

std::optional<AgentLogReader::Batch> AgentLogReader::readFile(const QString& path, AgentSource source) {
    if (!path.endsWith(QLatin1String(".jsonl")))
        return std::nullopt;
    const auto facts = factsOf(path);
    if (!facts) {
        // A path that vanished loses its state, so a file appearing there later is met as a first
        // sight.
        m_files.remove(path);
        return std::nullopt;
    }
    QList<AgentSignal> found;
    FileState state;
    const auto known = m_files.constFind(path);
    // Reading resumes only in the same file, and only if it has not shrunk: with offset 500 and
    // size 300 the stored position is void and the state starts afresh.
    if (known != m_files.cend() && known->device == facts->device && known->inode == facts->inode
        && quint64(facts->size) >= known->offset) {
        state = *known;
    } else {
        if (known == m_files.cend() && m_files.size() >= mostFiles) {
            // Full: the file read longest ago makes room, so a new session is never left unseen.
            const auto stalest = std::min_element(m_files.cbegin(), m_files.cend(), [](const FileState& a, const FileState& b) {
                return a.readAt < b.readAt;
            });
            m_files.erase(stalest);
        }
        // With following begun at second 1000, a file born at 998 is new and read from its start;
        // one born at 997 is old.
        const bool isNew = facts->bornAt >= m_startedAt.toSecsSinceEpoch() - 2;
        state.device = facts->device;
        state.inode = facts->inode;
        state.offset = isNew ? 0 : quint64(facts->size);
        // The same file, no shorter than when following began: what it gained since is news.
        if (const auto started = m_startingSizes.constFind(path);
            !isNew && known == m_files.cend() && started != m_startingSizes.cend() && started->device == facts->device
            && started->inode == facts->inode && started->size <= quint64(facts->size))
            state.offset = started->size;
        m_startingSizes.remove(path);
        // Reading an old log starts past its head, so the session line there has to be fetched
        // separately.
        if (!isNew) {
            if (auto session = headSessionSignal(path, source))
                found.append(*session);
        }
    }
    state.readAt = m_calls;

    // Reads up to the size seen above; bytes appended meanwhile wait for the next call.
    if (state.offset < quint64(facts->size)) {
        Descriptor fd(openLog(path));
        if (fd.get() >= 0 && sameFile(fd.get(), *facts)) {
            QByteArray chunk;
            while (state.offset < quint64(facts->size)) {
                chunk.resize(qsizetype(std::min<quint64>(chunkBytes, quint64(facts->size) - state.offset)));
                const ssize_t got = ::pread(fd.get(), chunk.data(), size_t(chunk.size()), off_t(state.offset));
                if (got < 0 && errno == EINTR)
                    continue;
                // A failure or early end keeps the offset reached, and the next call retries from
                // it.
                if (got <= 0)
                    break;
                state.offset += quint64(got);
                qsizetype from = 0;
                // A short read leaves stale bytes behind got in the chunk, so a line feed found
                // there does not count.
                for (qsizetype feed = chunk.indexOf('\n', 0); feed >= 0 && feed < got;
                     from = feed + 1, feed = chunk.indexOf('\n', from)) {
                    const QByteArrayView piece = QByteArrayView(chunk).sliced(from, feed - from);
                    // This line feed ends an oversized line. Its content was dropped, but it still
                    // shows that the agent did something.
                    if (state.skippingLongLine) {
                        state.skippingLongLine = false;
                        found.append(AgentSignal::of(AgentSignal::Kind::activity));
                    } else if (state.pending.isEmpty()) {
                        found.append(AgentSignal::signalsOf(piece.toByteArray(), source));
                    } else {
                        state.pending.append(piece);
                        found.append(AgentSignal::signalsOf(state.pending, source));
                        state.pending.clear();
                    }
                }
                // The offset has already passed the unfinished tail, so it must be kept: "a\nbc"
                // leaves "bc" pending, and a following "d\n" completes "bcd".
                const qsizetype rest = got - from;
                if (!state.skippingLongLine && rest > 0) {
                    if (state.pending.size() + rest > AgentSignal::examinedUpTo) {
                        state.pending.clear();
                        state.pending.squeeze();
                        state.skippingLongLine = true;
                    } else {
                        state.pending.append(chunk.constData() + from, rest);
                    }
                }
            }
        }
    }

    QList<AgentSignal> turns;
    // Session signals update the state instead of joining the turns. The batch is built
    // afterwards, so a session line applies to every turn of this pass, even earlier ones.
    for (const AgentSignal& signal : std::as_const(found)) {
        if (signal.kind != AgentSignal::Kind::session) {
            turns.append(signal);
            continue;
        }
        state.sessionID = signal.id;
        if (signal.folder)
            state.folder = signal.folder;
        // Once marked as a subagent, the file stays so while its state lasts.
        state.isSubagent = state.isSubagent || signal.isSubagent;
    }
    // Stored even when no turns were found, or the same bytes would be read again.
    m_files.insert(path, state);
    if (turns.isEmpty())
        return std::nullopt;
    Batch batch;
    batch.source = source;
    // Until a session line names an id, the file name without its last suffix stands in:
    // "a.b.jsonl" gives "a.b".
    batch.sessionID = state.sessionID.value_or(QFileInfo(path).completeBaseName());
    batch.folder = state.folder;
    batch.isSubagent = state.isSubagent;
    batch.signalList = turns;
    return batch;
}

} // namespace talvorn
