/*
 * Decides whether a folder entry is acceptable, each isValid asking the one of the part it
 * contains, and converts the folder's kind to and from its stored text.
 */
#include "TALVORN/vocabulary/SavedFolder.h"

#include <QTextBoundaryFinder>

namespace talvorn {

bool FolderIdentity::isValid() const {
    // The limit counts UTF-8 bytes, not characters: "é" takes two.
    const qsizetype volumeBytes = volume.toUtf8().size();
    return volumeBytes >= 1 && volumeBytes <= 1'024 && inode != 0 && birthSeconds > 0 && birthNanoseconds >= 0
           && birthNanoseconds <= 999'999'999;
}

bool SavedFolderReference::isValid() const {
    return !bookmark.isEmpty() && bookmark.size() <= 65'536 && lastKnownPath.startsWith(QLatin1Char('/'))
           && lastKnownPath.toUtf8().size() <= 16'384 && identity.isValid();
}

QString storedText(SavedFolderKind kind) {
    return kind == SavedFolderKind::project ? QStringLiteral("Project") : QStringLiteral("Favorite");
}

std::optional<SavedFolderKind> savedFolderKind(const QString& text) {
    if (text == QLatin1String("Favorite"))
        return SavedFolderKind::favorite;
    if (text == QLatin1String("Project"))
        return SavedFolderKind::project;
    return std::nullopt;
}

int perceivedCharacterCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    // The finder starts at 0 and each step reaches the end of one cluster: "ab" steps to 1, then
    // 2, then -1, giving 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool SavedFolder::isValid() const {
    // Trimming serves only the emptiness test; surrounding blanks count towards the length.
    if (name.trimmed().isEmpty() || perceivedCharacterCount(name) > maximumNameLength || !reference.isValid())
        return false;
    return !lastOpened || lastOpened->isValid();
}

} // namespace talvorn
