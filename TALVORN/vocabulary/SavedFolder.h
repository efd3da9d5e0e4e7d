#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace talvorn {

// Which folder a reference was made for: the volume it lies on, its inode there and its birth time.
struct FolderIdentity {
    QString volume;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;

    // A volume of 1 to 1,024 UTF-8 bytes, an inode, a birth after 1970 with nanoseconds below a second.
    bool isValid() const;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// A durable way back to one folder: the opaque bookmark that finds it, the path it had when the
// reference was made (never used to find it) and the identity the folder found must still have.
struct SavedFolderReference {
    QByteArray bookmark;
    QString lastKnownPath;
    FolderIdentity identity;

    bool isValid() const;
    friend bool operator==(const SavedFolderReference&, const SavedFolderReference&) = default;
};

enum class SavedFolderKind { favorite, project };

QString storedText(SavedFolderKind kind);
std::optional<SavedFolderKind> savedFolderKind(const QString& text);

// One entry of the folder library.
struct SavedFolder {
    QUuid id;
    QString name; // as entered, not trimmed
    SavedFolderKind kind = SavedFolderKind::favorite;
    SavedFolderReference reference;
    std::optional<QDateTime> lastOpened;

    static constexpr int maximumNameLength = 80; // user-perceived characters

    bool isValid() const;
    friend bool operator==(const SavedFolder&, const SavedFolder&) = default;
};

// The number of user-perceived characters (grapheme clusters) of a text.
int perceivedCharacterCount(const QString& text);

} // namespace talvorn
