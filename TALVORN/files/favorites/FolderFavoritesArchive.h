#pragma once

#include "TALVORN/vocabulary/FolderFavoritesError.h"
#include "TALVORN/vocabulary/SavedFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <variant>

namespace talvorn {

// The JSON reader's own failure: a missing key, a value of the wrong type, text that is not JSON.
struct FolderArchiveDecodingError {
    QString message;
    friend bool operator==(const FolderArchiveDecodingError&, const FolderArchiveDecodingError&) = default;
};

// The whole folder library as it is stored.
struct FolderFavoritesArchive {
    qint64 version = 1;
    QList<SavedFolder> folders;
    QList<SavedFolder> recents;
    bool remembersRecents = true;

    static constexpr int maximumFolders = 100;
    static constexpr int maximumRecents = 20;
    static constexpr qsizetype maximumEncodedBytes = 2'097'152;

    using DecodeFailure = std::variant<FolderFavoritesError, FolderArchiveDecodingError>;

    bool isValid() const;
    // Compact JSON of a valid archive; `invalidLibrary` for one that breaks a rule, `libraryFull`
    // when the text passes 2 MiB.
    std::expected<QByteArray, FolderFavoritesError> encoded() const;
    // Data over 2 MiB is refused unread; JSON that does not read is the reader's failure; an archive
    // that reads but breaks a rule is `invalidLibrary`.
    static std::expected<FolderFavoritesArchive, DecodeFailure> decode(const QByteArray& data);

    friend bool operator==(const FolderFavoritesArchive&, const FolderFavoritesArchive&) = default;
};

} // namespace talvorn
