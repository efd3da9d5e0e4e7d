/*
 * Holds the ".md" files of one folder in memory as notes and writes edits back to them. reload()
 * reads the folder on a worker thread and then swaps the result in; update() changes the text in
 * memory and starts that note's timer, which ends in save(). Before writing, save() compares the
 * file's stamp with the one in m_stamps, and makes a new note of the edits when they differ. Files
 * are written through replaceFile(), which tells of a refusal through errno, so a caller reads
 * errno before anything else can change it. Refused text stays in memory for a retry.
 */
#include "TALVORN/launcher/notes/Notes.h"

#include "platform/files/FileDescriptor.h"

#include "platform/defaults/Defaults.h"
#include "platform/files/FileWriting.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/Trash.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

// Built at the first call and kept for the life of the program, so the reference handed out stays
// valid.
const AdaptiveColor& notesAccent() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

namespace {

// Counts the Unicode breaks too: next line (0x0085), line separator (0x2028) and paragraph
// separator (0x2029). "\r\n" counts as two breaks, which does no harm because nonEmptyLines()
// drops the empty piece between them.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Runs one step past the last character so that a final line without a break is closed too.
// "a\r\n\nb" gives "a" and "b": the breaks at 1, 2 and 3 each move start on, and i == 5 closes
// "b". A line of spaces alone is not empty here and is kept.
QStringList nonEmptyLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The tab needs its own test: Unicode files it under control characters, not under space
// separators. No-break spaces are space separators and count as blank.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Cuts blanks, and "#" when alsoHash is set, from both ends in any mixture: "## Shopping #"
// becomes "Shopping". Those inside the text stay. Text made only of such characters ends with
// begin == end and gives an empty string.
QString trimmed(const QString& text, bool alsoHash) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto drop = [alsoHash](QChar c) { return isBlank(c) || (alsoHash && c == u'#'); };
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Counts graphemes, not QChars, so the cut never falls inside an emoji or between a letter and its
// combining accent. Text with fewer than count graphemes comes back whole.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    return taken < count || finder.position() < 0 ? text : text.left(finder.position());
}

// Case and accents folded away, for search.
QString folded(const QString& text) {
    // Compatibility decomposition splits "é" into "e" and a combining accent, which the loop then
    // drops, so "Café" ends as "cafe". It has to come first: a composed "é" is a letter and would
    // pass the test for marks. The query and the note text must both go through here to match.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

// Nanoseconds rather than seconds, so that two writes within one second can still be told apart
// where the file system records such times.
NoteFileStamp stampOf(const struct stat& info) {
    return NoteFileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                         qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

QDateTime modifiedOf(const struct stat& info) {
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
}

// lstat looks at the entry itself, so a link put in the note's place shows the link's own inode
// and not its target's. None stands for every failure, a missing file included.
std::optional<NoteFileStamp> currentStamp(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

// One note file, or none when it is no regular file, is too large or cannot be read. The size is
// looked at before anything is read, so a huge or sparse file costs nothing, and a FIFO is never opened.
std::optional<std::pair<Note, NoteFileStamp>> readNote(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return std::nullopt;
    // The path may have been swapped since lstat: O_NOFOLLOW refuses a link, O_NONBLOCK keeps the
    // open from waiting on a FIFO, and the fstat below checks type and size again on the file
    // really opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::pair<Note, NoteFileStamp>> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= NotesController::maximumBytes) {
        // One byte more than the limit: a file that grew after fstat can then fill the buffer to
        // 1048577 bytes, which the check after the loop rejects. With a buffer of just the limit
        // it would be taken for a whole note, cut short.
        QByteArray bytes(NotesController::maximumBytes + 1, Qt::Uninitialized);
        qsizetype got = 0;
        bool failed = false;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            // A signal arrived before any byte was read; this is no failure of the file, so the
            // read is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (!failed && got <= NotesController::maximumBytes) {
            bytes.truncate(got);
            // The file may have grown between fstat and read; the stamp is of what we read.
            struct stat after {};
            if (::fstat(fd, &after) == 0)
                info = after;
            Note note{path, QString::fromUtf8(bytes), modifiedOf(info)};
            if (!note.modified.isValid())
                note.modified = QDateTime::currentDateTime();
            result = std::pair{std::move(note), stampOf(info)};
        }
    }
    ::close(fd);
    return result;
}

using Descriptor = platform::FileDescriptor;

// Replaces `path` with `bytes` so that a reader, or a crash at any moment, sees the old or the new
// text whole: a hidden temporary file beside it, written, synced, renamed over it, the folder synced.
// The stamp of the file written, or none (errno says why).
std::optional<NoteFileStamp> replaceFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    // The leading dot makes readFolder() pass over a temporary file that a crash leaves behind. It
    // lies in the same folder because rename cannot cross file systems. mkostemp writes the final
    // name into this buffer, and the rename and unlink below use it.
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    struct stat written {};
    // The order matters. The text is synced before the rename, so the new name never stands for
    // unwritten data; fstat follows the write, so the stamp holds the final size and time, which
    // the rename leaves alone. The first step to fail stops the chain with its errno.
    const bool ok = ::fchmod(file.get(), platform::PrivateFolder::fileMode) == 0 && platform::FileWriting::writeAll(file.get(), bytes) &&
                    ::fsync(file.get()) == 0 && ::fstat(file.get(), &written) == 0 && file.close() &&
                    ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        // unlink may set errno itself, and the caller needs the reason for the refusal.
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        return std::nullopt;
    }
    Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename is an entry in the folder, so it lasts through a crash only once the folder
    // itself is synced.
    if (folder.get() < 0 || !platform::FileWriting::syncFolder(folder.get()))
        return std::nullopt;
    return stampOf(written);
}

} // namespace

// The file name without its folder. Stamps, pins and save timers are all keyed by it.
QString Note::id() const {
    return QFileInfo(path).fileName();
}

// Looks at the first non-empty line alone: when that is "###", the title is "New Note" even if
// text follows below.
QString Note::title() const {
    const QStringList lines = nonEmptyLines(text);
    const QString first = lines.isEmpty() ? QString() : trimmed(lines.first(), true);
    return first.isEmpty() ? QStringLiteral("New Note") : firstCharacters(first, 80);
}

// "Shopping\n\nmilk\neggs" gives "milk eggs". Only the ends of the joined text are trimmed, so
// blanks at the ends of the inner lines stay.
QString Note::preview() const {
    QStringList lines = nonEmptyLines(text);
    if (!lines.isEmpty())
        lines.removeFirst();
    return trimmed(lines.join(u' '), false);
}

NotesController::NotesController(std::optional<QString> folder, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_folder(folder.value_or(defaultFolder()))
    , m_dependencies(std::move(dependencies)) {
    // The stored pins are taken whole or not at all: one value that is not a string leaves
    // m_pinned empty. Pins of files that no longer exist are accepted here and go at the first
    // reload.
    if (const auto stored = m_dependencies.defaults.array(QString::fromLatin1(pinnedKey))) {
        QSet<QString> pins;
        bool allStrings = true;
        for (const QVariant& value : *stored) {
            if (value.typeId() != QMetaType::QString) {
                allStrings = false;
                break;
            }
            pins.insert(value.toString());
        }
        if (allStrings)
            m_pinned = pins;
    }
    // Single shot, since createWaitingNotes() starts it again itself when the disk still refuses.
    m_createRetry.setSingleShot(true);
    m_createRetry.setInterval(retryDelay);
    connect(&m_createRetry, &QTimer::timeout, this, &NotesController::createWaitingNotes);
    // A quit the coordinator does not see (a signal, the session ending) still writes the last edits.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &NotesController::flushSaves);
}

NotesController::~NotesController() = default;

QString NotesController::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/TALVORN/Notes");
}

// A folder that cannot be opened, for instance one not yet created, gives the same empty listing
// as an empty folder.
NotesListing NotesController::readFolder(const QString& folder) {
    NotesListing listing;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    QStringList candidates;
    // The limit counts names, before any file is read, and readdir gives them in no set order.
    // Past 500 matching names, which ones become notes is therefore up to the file system, and an
    // entry that readNote() then refuses has still used up a place.
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(u'.') || !name.endsWith(QStringLiteral(".md")) || name.size() <= 3)
            continue;
        candidates.append(folder + u'/' + name);
        if (candidates.size() == maximumNotes)
            break;
    }
    ::closedir(dir);
    for (const QString& path : candidates) {
        if (auto read = readNote(path)) {
            listing.stamps.insert(read->first.id(), read->second);
            listing.notes.append(std::move(read->first));
        }
    }
    return listing;
}

QDateTime NotesController::now() const {
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime();
}

void NotesController::setMessage(std::optional<QString> message, bool answersRequest) {
    m_message = std::move(message);
    // A cleared message never counts as an answer. The signal goes out even when the words are the
    // same, so that a repeated result can be shown again.
    m_messageAnswersRequest = answersRequest && m_message;
    emit messageChanged();
}

// The pointer leads into m_notes and holds only until that list changes; look the note up again
// after an append or a removal.
Note* NotesController::findNote(const QString& id) {
    const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&id](const Note& n) { return n.id() == id; });
    return it == m_notes.end() ? nullptr : &*it;
}

const Note* NotesController::note(const QString& id) const {
    // Shares the search with the writable findNote(), which leaves the notes' contents as they
    // are.
    return const_cast<NotesController*>(this)->findNote(id);
}

std::optional<QString> NotesController::createNoteFile(const QString& text, NoteFileStamp& stamp) {
    if (const auto made = platform::PrivateFolder::make(m_folder); !made) {
        errno = made.error().error;
        return std::nullopt;
    }
    // A fixed locale, so that file names do not follow the user's language settings. The time
    // stops at the minute, which is why several notes can want the same name.
    const QString stampText = QLocale(QStringLiteral("en_US_POSIX")).toString(now(), QStringLiteral("yyyy-MM-dd HHmm"));
    // The first note of a minute has no number, the next ends in " 2.md", then " 3.md". The bound
    // keeps the search finite; past it the answer is EEXIST.
    for (int number = 1; number < 100000; ++number) {
        const QString name = number == 1 ? QStringLiteral("Note ") + stampText + QStringLiteral(".md")
                                         : QStringLiteral("Note ") + stampText + u' ' + QString::number(number) + QStringLiteral(".md");
        const QString path = m_folder + u'/' + name;
        // The name is taken by creating it: no other program (nor a folder, nor a link) can hold it then.
        if (const auto created = platform::PrivateFolder::createFile(path); !created) {
            // Only a taken name is worth another number. Any other refusal, such as a full disk,
            // would meet the next name as well.
            if (created.error().error == EEXIST)
                continue;
            errno = created.error().error;
            return std::nullopt;
        }
        // createFile() left only an empty file that holds the name; the text comes in through the
        // same whole replacement as a later save.
        if (const auto written = replaceFile(path, text.toUtf8())) {
            stamp = *written;
            return name;
        }
        // The empty file that held the name is removed, or it would show up as an empty note at
        // the next reload. errno is kept across the unlink for the caller.
        const int refused = errno;
        ::unlink(QFile::encodeName(path).constData());
        errno = refused;
        return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// None does not always mean the text is lost: a refused text that is not empty waits in
// m_waitingNotes, so a caller that passed it again would end up with two notes.
std::optional<QString> NotesController::addNote(const QString& text) {
    NoteFileStamp stamp;
    const auto name = createNoteFile(text, stamp);
    if (!name) {
        const QString cause = platform::FileWriting::refusalCause(errno);
        if (text.isEmpty()) {
            // An empty note holds nothing to keep: the user asks again once the disk takes it.
            setMessage(QStringLiteral("The note couldn't be saved in %1: %2.").arg(m_folder, cause), true);
            return std::nullopt;
        }
        // The text is what the user typed or said: it waits here and becomes a note once the disk takes it.
        m_waitingNotes.append(text);
        m_createRetry.start();
        setUnsaved(QStringLiteral("A new note isn't saved in %1 yet: %2. Its text stays here, and TALVORN saves it as a "
                                  "note as soon as it can.")
                       .arg(m_folder, cause),
                   QStringLiteral("TALVORN could not write in %1: %2.").arg(m_folder, cause));
        return std::nullopt;
    }
    m_stamps.insert(*name, stamp);
    m_notes.append(Note{m_folder + u'/' + *name, text, now()});
    emit notesChanged();
    // While other text is still unsaved, the message on screen is about that and has to stay.
    if (!unsavedFailure())
        setMessage(std::nullopt);
    return name;
}

void NotesController::createWaitingNotes() {
    bool created = false;
    while (!m_waitingNotes.isEmpty()) {
        NoteFileStamp stamp;
        // The text leaves the waiting list only after its file exists, so a refusal loses nothing.
        // The first refusal ends the round, which keeps the notes in the order they were written,
        // and the timer starts the next round.
        const auto name = createNoteFile(m_waitingNotes.first(), stamp);
        if (!name) {
            m_createRetry.start();
            break;
        }
        m_stamps.insert(*name, stamp);
        m_notes.append(Note{m_folder + u'/' + *name, m_waitingNotes.takeFirst(), now()});
        created = true;
    }
    if (created)
        emit notesChanged();
    // The warning covers refused edits and refused new notes alike, so it goes only when both are
    // through. The test of m_unsavedText keeps a call with nothing to clear, as from flushSaves(),
    // from wiping an unrelated message.
    if (m_waitingNotes.isEmpty() && m_unsaved.isEmpty() && !m_unsavedText.isEmpty()) {
        m_unsavedText.clear();
        setMessage(std::nullopt);
        emit unsavedChanged();
    }
}

std::optional<QString> NotesController::unsavedFailure() const {
    if (m_unsaved.isEmpty() && m_waitingNotes.isEmpty())
        return std::nullopt;
    return m_unsavedText;
}

std::optional<QString> NotesController::unsavedCause() const {
    if (!unsavedFailure())
        return std::nullopt;
    return m_unsavedCause;
}

// The message is set on every refusal, but the log line and unsavedChanged come only when the
// words differ. A disk that stays full therefore does not add a log line at every retry.
void NotesController::setUnsaved(const QString& text, const QString& cause) {
    m_unsavedCause = cause;
    setMessage(text);
    if (text == m_unsavedText)
        return;
    qWarning("%s", qUtf8Printable(text));
    m_unsavedText = text;
    emit unsavedChanged();
}

void NotesController::reload() {
    // Marks the newest request. If a second reload starts before the first has answered, the first
    // comes back with 1 while the counter stands at 2, and is dropped. isReloading() stays true
    // until the newest one is applied.
    const quint64 generation = ++m_reloadGeneration;
    const QString folder = m_folder;
    auto* watcher = new QFutureWatcher<NotesListing>(this);
    QPointer<NotesController> self(this);
    connect(watcher, &QFutureWatcher<NotesListing>::finished, this, [self, watcher, generation] {
        watcher->deleteLater();
        if (!self || generation != self->m_reloadGeneration)
            return; // a later reload will answer
        NotesListing listing = watcher->result();
        // Edits still waiting for their write stay as typed: the file holds the text before them.
        for (Note& read : listing.notes) {
            if (self->m_saves.contains(read.id())) {
                if (const Note* mine = self->findNote(read.id())) {
                    // The old stamp stays with the typed text. With the stamp just read, save()
                    // would take another program's change for known and write over it.
                    read = *mine;
                    listing.stamps[read.id()] = self->m_stamps.value(read.id());
                }
            }
        }
        self->m_notes = std::move(listing.notes);
        self->m_stamps = std::move(listing.stamps);
        QSet<QString> found;
        for (const Note& n : self->m_notes)
            found.insert(n.id());
        // Pins of files not found are dropped in memory only; the stored list follows the next
        // time storePins() runs.
        self->m_pinned.intersect(found);
        // Set before the signals, so that a receiver asking isReloading() already gets false.
        self->m_appliedGeneration = generation;
        emit self->notesChanged();
        emit self->pinnedChanged();
        emit self->reloaded();
    });
    // The future is set after the connection, so finished cannot be missed. The worker gets its
    // own copy of the folder's path and touches nothing of the controller.
    watcher->setFuture(QtConcurrent::run([folder] { return readFolder(folder); }));
}

QList<Note> NotesController::ordered() const {
    QList<Note> sorted = m_notes;
    // Stable, so notes with the same pin state and the same time keep their order from m_notes.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const Note& a, const Note& b) {
        const bool pa = m_pinned.contains(a.id());
        const bool pb = m_pinned.contains(b.id());
        if (pa != pb)
            return pa;
        return a.modified > b.modified;
    });
    return sorted;
}

QList<Note> NotesController::matching(const QString& query) const {
    // Words may stand anywhere in the text, in any order and inside longer words: "MILK caf" finds
    // "Café: buy milk". A query of white space alone leaves no words and gives the whole ordered
    // list.
    const QStringList words = folded(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Note> all = ordered();
    if (words.isEmpty())
        return all;
    QList<Note> found;
    for (const Note& n : all) {
        const QString text = folded(n.text);
        if (std::all_of(words.begin(), words.end(), [&text](const QString& w) { return text.contains(w); }))
            found.append(n);
    }
    return found;
}

void NotesController::update(const QString& id, const QString& text) {
    Note* n = findNote(id);
    // Text that did not change starts no timer and leaves the date alone, so the note keeps its
    // place in the order.
    if (!n || n->text == text)
        return;
    n->text = text;
    n->modified = now();
    scheduleSave(id, saveDelay);
    emit notesChanged();
}

void NotesController::scheduleSave(const QString& id, std::chrono::milliseconds delay) {
    // One timer per note, started afresh by each edit: with edits at 0 and 400 ms the write comes
    // at 1000 ms. An edit made while a refused save waits its 5 s brings that retry forward to 600
    // ms.
    auto& timer = m_saves[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer.get(), &QTimer::timeout, this, [this, id] { save(id); });
    }
    timer->start(delay);
}

void NotesController::saveFailed(const QString& id, int error) {
    // The text stays in the note and is written again: a full disk or a read-only folder is often
    // put right while TALVORN runs.
    m_unsaved.insert(id);
    // save() has already removed the note's entry. This new one starts the retry and also makes
    // reload() keep the typed text instead of the older text in the file.
    scheduleSave(id, retryDelay);
    const QString cause = platform::FileWriting::refusalCause(error);
    setUnsaved(QStringLiteral("Changes to “%1” aren't saved yet: %2. They stay here, and TALVORN saves them as soon "
                              "as it can.")
                   .arg(id, cause),
               QStringLiteral("TALVORN could not write “%1” in %2: %3.").arg(id, m_folder, cause));
}

// A note that was never refused returns at once, so an ordinary save leaves the current message
// alone. With several refused notes, the warning stays until the last is written.
void NotesController::noLongerUnsaved(const QString& id) {
    if (!m_unsaved.remove(id))
        return;
    if (m_unsaved.isEmpty() && m_waitingNotes.isEmpty()) {
        m_unsavedText.clear();
        setMessage(std::nullopt);
        emit unsavedChanged();
    }
}

void NotesController::save(const QString& id) {
    // The entry goes first: what is written now is not written again at a flush.
    if (auto it = m_saves.find(id); it != m_saves.end()) {
        // save() may be running inside this very timer's timeout signal, and deleting the sender
        // there is not allowed; deleteLater waits for the event loop.
        it->second.release()->deleteLater();
        m_saves.erase(it);
    }
    Note* n = findNote(id);
    if (!n) {
        noLongerUnsaved(id);
        return;
    }
    // A conflict needs both stamps. With no known stamp, or no file on disk, the text is simply
    // written to the note's path, which brings back a file deleted meanwhile.
    const auto known = m_stamps.constFind(id);
    const auto onDisk = currentStamp(n->path);
    if (known != m_stamps.constEnd() && onDisk && *onDisk != *known) {
        // Another program changed or replaced the file since we read it: its text stays, ours becomes
        // a note of its own, and the note shows the file as it is now.
        const QString title = n->title();
        const QString text = n->text;
        const QString path = n->path;
        n = nullptr; // the list grows below
        NoteFileStamp stamp;
        const auto savedAs = createNoteFile(text, stamp);
        if (!savedAs) {
            setMessage(QStringLiteral("“") + title + QStringLiteral("” was changed by another program, and your edits couldn't be saved as a new note in ") +
                       m_folder + QStringLiteral("."));
            return;
        }
        m_stamps.insert(*savedAs, stamp);
        m_notes.append(Note{m_folder + u'/' + *savedAs, text, now()});
        // The note is looked up again because the append may have moved the list's contents. The
        // fresh stamp goes in with the fresh text, so the next edit of this note is not taken for
        // another conflict.
        if (auto fresh = readNote(path)) {
            *findNote(id) = fresh->first;
            m_stamps.insert(id, fresh->second);
        }
        // The new note takes over the pin, so that the user's own text stays at the top; the old
        // note keeps its pin too.
        if (m_pinned.contains(id)) {
            m_pinned.insert(*savedAs);
            storePins();
            emit pinnedChanged();
        }
        emit notesChanged();
        setMessage(QStringLiteral("“") + title + QStringLiteral("” was changed by another program, so your edits were saved as “") + *savedAs +
                   QStringLiteral("”."));
        // Sent last, when notes, stamps and pins already hold the new note, so a receiver can
        // select it at once.
        emit noteDivided(id, *savedAs);
        return;
    }
    if (const auto written = replaceFile(n->path, n->text.toUtf8())) {
        // Our own write changed the file's inode and time. Without the new stamp, the next save
        // would take it for another program's change.
        m_stamps.insert(id, *written);
        noLongerUnsaved(id);
        return;
    }
    saveFailed(id, errno);
}

void NotesController::flushSaves() {
    // The names are collected first because save() removes entries from m_saves, and adds one
    // again on a refusal, which a loop over the map itself would not survive.
    QStringList waiting;
    for (const auto& [id, timer] : m_saves)
        waiting.append(id);
    for (const QString& id : waiting)
        save(id);
    createWaitingNotes();
}

void NotesController::storePins() {
    // A QSet has no fixed order; sorting makes the same pins give the same stored array.
    QStringList sorted(m_pinned.begin(), m_pinned.end());
    std::sort(sorted.begin(), sorted.end());
    QVariantList values;
    for (const QString& id : sorted)
        values.append(id);
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(pinnedKey), values);
}

void NotesController::togglePin(const QString& id) {
    // remove() answers false when the note was not pinned, so one call both tests and unpins.
    // notesChanged follows as well because pins decide the order of the list.
    if (!m_pinned.remove(id))
        m_pinned.insert(id);
    storePins();
    emit pinnedChanged();
    emit notesChanged();
}

bool NotesController::copyText(const QString& id) {
    const Note* n = note(id);
    if (!n || !m_dependencies.pasteboard)
        return false;
    return m_dependencies.pasteboard->write(platform::Pasteboard::plainTextItem(n->text));
}

void NotesController::moveToTrash(const QString& id) {
    Note* n = findNote(id);
    if (!n)
        return;
    m_saves.erase(id);
    // Copied now, since n points into the list and the messages below come after the note has been
    // taken out.
    const QString title = n->title();
    // A controller without a trash counts as a refusal. The note leaves the list only after its
    // file has moved, so after a refusal it is still there.
    const bool moved = m_dependencies.trash && m_dependencies.trash->moveToTrash(n->path).has_value();
    if (!moved) {
        setMessage(QStringLiteral("“") + title + QStringLiteral("” couldn't be moved to the Trash."), true);
        return;
    }
    m_notes.removeIf([&id](const Note& each) { return each.id() == id; });
    m_stamps.remove(id);
    m_pinned.remove(id);
    emit pinnedChanged();
    emit notesChanged();
    setMessage(QStringLiteral("“") + title + QStringLiteral("” is in the Trash."), true);
}

} // namespace talvorn
