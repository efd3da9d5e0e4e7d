#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace talvorn {

namespace platform {
class Defaults;
class Pasteboard;
class Trash;
} // namespace platform

// The violet of the notes, the to-do list and the timer.
const AdaptiveColor& notesAccent();

// One note: a plain UTF-8 file of the notes folder, known by its file name for life.
struct Note {
    QString path;
    QString text;
    // The file's modification time when read; now when created or edited here.
    QDateTime modified;

    QString id() const;
    // The first non-empty line without white space and "#" at its ends, at most 80 characters;
    // "New Note" when nothing is left.
    QString title() const;
    // The lines after the first, joined with single spaces.
    QString preview() const;

    bool operator==(const Note&) const = default;
};

// What a note file was when we last read or wrote it: a file replaced or changed by another program
// since differs in one of these.
struct NoteFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const NoteFileStamp&) const = default;
};

// What one reading of the folder found: the notes and the stamp of each file.
struct NotesListing {
    QList<Note> notes;
    QHash<QString, NoteFileStamp> stamps;
};

// The notes folder: lists and reads the notes, creates new ones, saves edits 0.6 s after typing
// stops, pins, copies and moves notes to the Trash. A note changed by another program since we read
// it is never written over: the edits become a new note instead. Main thread; the folder is read on a
// worker thread.
class NotesController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* pinnedKey = "talvorn.notes.pinned.v1";
    static constexpr qint64 maximumBytes = 1048576;
    static constexpr int maximumNotes = 500;
    static constexpr std::chrono::milliseconds saveDelay{600};
    // How soon an edit the disk refused (full, read-only) is written again; its text stays in the
    // note meanwhile, and the page says it is not saved.
    static constexpr std::chrono::milliseconds retryDelay{5000};

    struct Dependencies {
        platform::Defaults& defaults;
        platform::Pasteboard* pasteboard = nullptr;
        platform::Trash* trash = nullptr;
        // The current time; the system's when not given.
        std::function<QDateTime()> now;
    };

    // `folder` none: the default folder. Reads the pins, no note.
    NotesController(std::optional<QString> folder, Dependencies dependencies, QObject* parent = nullptr);
    ~NotesController() override;

    // ~/.local/share/TALVORN/Notes
    static QString defaultFolder();
    // Reads the folder as it is now, without the controller: at most 500 ".md" files, each a regular
    // file (no link) of at most 1 MiB. Any thread.
    static NotesListing readFolder(const QString& folder);

    QString folder() const { return m_folder; }
    const QList<Note>& notes() const { return m_notes; }
    const QSet<QString>& pinned() const { return m_pinned; }
    const std::optional<QString>& message() const { return m_message; }
    // The message answers something the user asked (Move to Trash): shown again with the same words
    // after a retry, it is a new result, not the old one left on screen.
    bool messageAnswersRequest() const { return m_messageAnswersRequest; }
    const Note* note(const QString& id) const;

    // Writes a new note holding `text` under a name no item has yet; its identifier, or none (with the
    // message saying why).
    std::optional<QString> addNote(const QString& text);
    // Reads the folder again on a worker thread and replaces the notes (keeping the text of notes
    // whose edits are not yet saved); `reloaded` follows.
    void reload();
    bool isReloading() const { return m_reloadGeneration != m_appliedGeneration; }
    // Pinned first, then newest first.
    QList<Note> ordered() const;
    // The notes of ordered() whose text holds every word of `query`, ignoring case and accents.
    QList<Note> matching(const QString& query) const;
    // The editor's text of a note: kept at once, written 0.6 s after the last edit.
    void update(const QString& id, const QString& text);
    // Writes at once every edit not yet written, those the disk refused earlier among them, and
    // creates the new notes it refused.
    void flushSaves();
    bool hasPendingSaves() const { return !m_saves.empty() || !m_waitingNotes.isEmpty(); }
    // The notes whose latest edits the disk refused and that wait for a retry.
    const QSet<QString>& unsavedNotes() const { return m_unsaved; }
    // The texts of new notes whose files the disk refused, oldest first; each is created with the
    // retry that finds room, and its text is never dropped meanwhile.
    const QStringList& waitingNotes() const { return m_waitingNotes; }
    // What the page and Home say while anything typed is held in memory for the disk: the latest
    // refusal with its cause; none once everything is saved.
    std::optional<QString> unsavedFailure() const;
    // Why, alone, for the application's list of unsaved work, which says the rest in its own words.
    std::optional<QString> unsavedCause() const;
    void togglePin(const QString& id);
    // Puts the note's text on the clipboard; false when the clipboard refused it.
    bool copyText(const QString& id);
    void moveToTrash(const QString& id);

Q_SIGNALS:
    void notesChanged();
    void pinnedChanged();
    void messageChanged();
    // unsavedFailure() changed.
    void unsavedChanged();
    void reloaded();
    // The edits of `id` went into the new note `savedAs`, since another program changed the file.
    void noteDivided(const QString& id, const QString& savedAs);

private:
    QDateTime now() const;
    void setMessage(std::optional<QString> message, bool answersRequest = false);
    void save(const QString& id);
    // (Re)starts the timer that writes the note after `delay`.
    void scheduleSave(const QString& id, std::chrono::milliseconds delay);
    void saveFailed(const QString& id, int error);
    void noLongerUnsaved(const QString& id);
    // Says `text` as the reason something is unsaved, on the page and to Home.
    void setUnsaved(const QString& text, const QString& cause);
    // Creates the files of the waiting new notes, oldest first, until the disk refuses one.
    void createWaitingNotes();
    void storePins();
    Note* findNote(const QString& id);
    // The new note's file name; none with errno saying why the disk refused it.
    std::optional<QString> createNoteFile(const QString& text, NoteFileStamp& stamp);

    QString m_folder;
    Dependencies m_dependencies;
    QList<Note> m_notes;
    QSet<QString> m_pinned;
    std::optional<QString> m_message;
    bool m_messageAnswersRequest = false;
    QHash<QString, NoteFileStamp> m_stamps;
    // The edits not yet written, by note; an entry goes once its text is on disk.
    std::map<QString, std::unique_ptr<QTimer>> m_saves;
    QSet<QString> m_unsaved;
    QStringList m_waitingNotes;
    QTimer m_createRetry;
    QString m_unsavedText;
    QString m_unsavedCause;
    quint64 m_reloadGeneration = 0;
    quint64 m_appliedGeneration = 0;
};

} // namespace talvorn
