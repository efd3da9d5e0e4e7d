#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace talvorn {

namespace platform {
class Trash;
}

// The hidden names outputs are written under until they are whole, and the note of each one that is
// kept in a folder of our own, so the next start finds and clears what a killed job left wherever
// the user had it written. Any thread; the notes of one folder are written by one job at a time.
class ArchiveWorkingNames final {
public:
    static constexpr const char* prefix = ".talvorn-partial-";
    // The folder of notes within the application's data folder.
    static constexpr const char* notesFolderName = "Unfinished Outputs";

    // `folder` holds the notes; it is made when the first note is written.
    explicit ArchiveWorkingNames(QString folder) : m_folder(std::move(folder)) {}

    // A new working name for `finalName`: hidden, unique and no longer than a name may be.
    static QString workingName(const QString& finalName);
    static bool isWorkingName(const QString& name);
    // The name the output would have had.
    static QString finalNameOf(const QString& workingName);
    // The sentence that tells the user what a sweep moved.
    static QString sweepNotice(const QStringList& moved);

    // Writes down `parentPath`/`workingName` before it is made; answers the note's key.
    std::expected<QString, QString> remember(const QString& parentPath, const QString& workingName) const;
    // The item was published or removed: its note goes.
    void forget(const QString& key) const;
    // Moves every item a note names that is still there and still a working name to the Trash, and
    // drops the notes; answers the paths moved. A note whose item could not be moved is kept.
    QStringList sweep(platform::Trash& trash) const;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace talvorn
