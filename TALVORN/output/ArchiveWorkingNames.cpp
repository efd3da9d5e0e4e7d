/*
 * Names unfinished outputs, keeps a note on disk for each remembered one, and clears leftovers.
 * workingName gives the name, remember writes the full path into a note and answers its key, and
 * forget drops the note once the output is published or removed. A later sweep reads the notes
 * that remain and moves what they name to the Trash. The keys in liveNotes, shared across the
 * process under a mutex, keep sweep off notes still in use.
 */
#include "TALVORN/output/ArchiveWorkingNames.h"

#include "platform/files/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QRandomGenerator>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

constexpr qsizetype maximumNameBytes = 255;
constexpr const char* noteSuffix = ".partial";

// The notes this process wrote and still holds: a sweep leaves them alone, so a job that started
// early (a file rule firing at launch) keeps its working file while it runs.
QMutex liveNotesLock;
QSet<QString> liveNotes;

bool isLive(const QString& key)
{
    const QMutexLocker lock(&liveNotesLock);
    return liveNotes.contains(key);
}

} // namespace

QString ArchiveWorkingNames::workingName(const QString& finalName)
{
    // The 40 random bits take at most 8 base-36 digits, so with the 17-character prefix and the
    // dash the head is at most 26 bytes, which leaves at least 229 for the final name. Base 36 has
    // no dash, which lets finalNameOf find where the random part ends.
    const QString head = QLatin1String(prefix) + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 36)
        + QLatin1Char('-');
    // Cutting from the end means an overlong name loses its extension first, and finalNameOf later
    // gives the shortened name.
    QString tail = finalName;
    // Cut whole characters until the name fits the file system's limit.
    while (!tail.isEmpty() && (head + tail).toUtf8().size() > maximumNameBytes)
        tail.chop(tail.size() >= 2 && tail.at(tail.size() - 1).isLowSurrogate() ? 2 : 1);
    return head + tail;
}

bool ArchiveWorkingNames::isWorkingName(const QString& name)
{
    return name.startsWith(QLatin1String(prefix)) && !name.contains(QLatin1Char('/'));
}

QString ArchiveWorkingNames::finalNameOf(const QString& workingName)
{
    if (!isWorkingName(workingName))
        return workingName;
    // Taking everything from field 1 on drops the random part but keeps later dashes:
    // ".talvorn-partial-k3x9-my-file.zip" gives "my-file.zip".
    return workingName.mid(qsizetype(std::strlen(prefix))).section(QLatin1Char('-'), 1);
}

QString ArchiveWorkingNames::sweepNotice(const QStringList& moved)
{
    QStringList names;
    for (const QString& path : moved)
        names.append(QStringLiteral("\u201c") + finalNameOf(QFileInfo(path).fileName()) + QStringLiteral("\u201d"));
    // Each name is the file the job was making, not the one left: what was left is a partial copy.
    const QString items = moved.size() == 1 ? QStringLiteral("a partial copy of ") : QStringLiteral("partial copies of ");
    return QStringLiteral("A file job that was stopped before it finished left ") + items
        + names.join(QStringLiteral(", ")) + QStringLiteral(". ") + (moved.size() == 1 ? QStringLiteral("It is") : QStringLiteral("They are"))
        + QStringLiteral(" in the Trash now.");
}

std::expected<QString, QString> ArchiveWorkingNames::remember(const QString& parentPath, const QString& workingName) const
{
    if (!QDir().mkpath(m_folder))
        return std::unexpected(QStringLiteral("The folder for notes of unfinished outputs could not be made: ") + m_folder
                               + QLatin1Char('.'));
    const QString key = QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1String(noteSuffix);
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + key);
    // O_EXCL makes a key that is already taken fail instead of overwriting another note.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(QStringLiteral("A note of an unfinished output could not be written in ") + m_folder
                               + QLatin1Char('.'));
    const QByteArray text = (parentPath + QLatin1Char('/') + workingName).toUtf8();
    // A short write counts as a failure, because a cut-off path would name the wrong item or none.
    const bool whole = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!whole) {
        ::unlink(path.constData());
        return std::unexpected(QStringLiteral("A note of an unfinished output could not be written in ") + m_folder
                               + QLatin1Char('.'));
    }
    {
        const QMutexLocker lock(&liveNotesLock);
        liveNotes.insert(key);
    }
    return key;
}

void ArchiveWorkingNames::forget(const QString& key) const
{
    {
        const QMutexLocker lock(&liveNotesLock);
        liveNotes.remove(key);
    }
    // An empty key, or one with a slash, unlinks nothing: the key has to be a bare name in the
    // notes folder.
    if (!key.isEmpty() && !key.contains(QLatin1Char('/')))
        ::unlink(QFile::encodeName(m_folder + QLatin1Char('/') + key).constData());
}

QStringList ArchiveWorkingNames::sweep(platform::Trash& trash) const
{
    QStringList moved;
    const QDir notes(m_folder);
    for (const QString& key : notes.entryList({QStringLiteral("*") + QLatin1String(noteSuffix)}, QDir::Files | QDir::Hidden)) {
        if (isLive(key))
            continue;
        QFile note(notes.filePath(key));
        // A note is a few hundred bytes; anything else is not ours.
        if (note.size() > 8192 || !note.open(QIODevice::ReadOnly))
            continue;
        const QString path = QString::fromUtf8(note.readAll());
        note.close();
        const QFileInfo item(path);
        struct stat facts {};
        // lstat looks at a link itself, so a link whose target is gone still counts as present.
        const bool present = ::lstat(QFile::encodeName(path).constData(), &facts) == 0;
        // The path is only text from a note, so it must be absolute and end in a working name
        // before anything is moved. An item that is gone or fails this test is left alone, and its
        // note is still dropped.
        if (present && item.isAbsolute() && isWorkingName(item.fileName())) {
            if (!trash.moveToTrash(path))
                continue;
            moved.append(path);
        }
        forget(key);
    }
    return moved;
}

} // namespace talvorn
