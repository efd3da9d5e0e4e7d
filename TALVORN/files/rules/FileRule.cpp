/*
 * Checks a file rule before it is used, decides whether a file name is of the rule's kind, and
 * builds the name of the file a rule produces. Kinds and actions are turned into text by one
 * function each, and the reverse lookup is given that same function, so the two directions can't
 * drift apart. validationMessage looks only at values stored in the rule and reads nothing from
 * disk. outputName relies on limits checked there, such as no slash in a prefix, yet still tests
 * the finished name itself.
 */
#include "TALVORN/files/rules/FileRule.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/StoredChoice.h"
#include "TALVORN/files/rename/RenamePlanning.h"

#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>

namespace talvorn::files {

namespace {

// The limit counts UTF-8 bytes, not characters: "é" takes two, so 60 of them fill the 120 bytes
// that the rule name's message speaks of.
bool fitsText(const QString& text) {
    return text.toUtf8().size() <= FileRule::maxTextBytes && !text.contains(QChar(0));
}

const QString limitsMessage = QStringLiteral("Check the rule's text, size, age, and image limits.");

// Archives have no one parent type in the shared MIME database: these are the ones file managers open
// as archives.
const QStringList archiveTypes{
    QStringLiteral("application/zip"),         QStringLiteral("application/x-tar"),
    QStringLiteral("application/gzip"),        QStringLiteral("application/x-bzip2"),
    QStringLiteral("application/x-xz"),        QStringLiteral("application/zstd"),
    QStringLiteral("application/x-7z-compressed"), QStringLiteral("application/vnd.rar"),
    QStringLiteral("application/x-rar"),       QStringLiteral("application/x-compressed-tar"),
    QStringLiteral("application/x-bzip-compressed-tar"), QStringLiteral("application/x-xz-compressed-tar"),
    QStringLiteral("application/x-zstd-compressed-tar"), QStringLiteral("application/x-lzip"),
    QStringLiteral("application/x-archive"),   QStringLiteral("application/x-cpio"),
};

// A type inherits itself as well as its parents, so listed types match directly and a format the
// MIME database derives from application/zip counts as an archive too.
bool inheritsAny(const QMimeType& type, const QStringList& names) {
    for (const QString& name : names)
        if (type.inherits(name))
            return true;
    return false;
}

} // namespace

// These strings are also what fileRuleKindFromText looks up, so changing one changes which text is
// recognised. A value outside the enum gives a null string.
QString fileRuleKindText(FileRuleKind kind) {
    switch (kind) {
    case FileRuleKind::any:
        return QStringLiteral("Any File");
    case FileRuleKind::image:
        return QStringLiteral("Image");
    case FileRuleKind::video:
        return QStringLiteral("Video");
    case FileRuleKind::audio:
        return QStringLiteral("Audio");
    case FileRuleKind::pdf:
        return QStringLiteral("PDF");
    case FileRuleKind::text:
        return QStringLiteral("Text");
    case FileRuleKind::archive:
        return QStringLiteral("Archive");
    }
    return {};
}

std::optional<FileRuleKind> fileRuleKindFromText(const QString& text) {
    return choiceStoredAs(allFileRuleKinds, fileRuleKindText, text);
}

bool fileRuleKindMatches(FileRuleKind kind, const QString& fileName) {
    // Answered before the lookup, so files whose type is unknown still match.
    if (kind == FileRuleKind::any)
        return true;
    static const QMimeDatabase database;
    // Only the name is looked at, never the content, so the file needn't exist and a picture named
    // "photo.txt" counts as text.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // A name that fits no known pattern gets the default type, which would say nothing about its
    // kind.
    if (!type.isValid() || type.isDefault())
        return false;
    const QString name = type.name();
    switch (kind) {
    case FileRuleKind::any:
        return true;
    // Images, video and audio go by the first part of the type's name, while PDF, text and
    // archives go by inheritance. Kinds can therefore overlap: an SVG is an image and, through
    // XML, also text.
    case FileRuleKind::image:
        return name.startsWith(QLatin1String("image/"));
    case FileRuleKind::video:
        return name.startsWith(QLatin1String("video/"));
    case FileRuleKind::audio:
        return name.startsWith(QLatin1String("audio/"));
    case FileRuleKind::pdf:
        return type.inherits(QStringLiteral("application/pdf"));
    case FileRuleKind::text:
        return type.inherits(QStringLiteral("text/plain"));
    case FileRuleKind::archive:
        return inheritsAny(type, archiveTypes);
    }
    return false;
}

QString fileRuleActionText(FileRuleAction action) {
    switch (action) {
    case FileRuleAction::copy:
        return QStringLiteral("Copy");
    case FileRuleAction::move:
        return QStringLiteral("Move");
    case FileRuleAction::rename:
        return QStringLiteral("Rename");
    case FileRuleAction::archive:
        return QStringLiteral("Create ZIP");
    case FileRuleAction::optimize:
        return QStringLiteral("Optimize Image");
    case FileRuleAction::tag:
        return QStringLiteral("Add Tag");
    }
    return {};
}

std::optional<FileRuleAction> fileRuleActionFromText(const QString& text) {
    return choiceStoredAs(allFileRuleActions, fileRuleActionText, text);
}

// Renaming and tagging are left out because they need no output folder; validationMessage asks for
// a destination only when this is true.
bool fileRuleActionWritesOutput(FileRuleAction action) {
    return action == FileRuleAction::copy || action == FileRuleAction::move || action == FileRuleAction::archive ||
           action == FileRuleAction::optimize;
}

// Judges the saved values alone: an absolute path within its byte limit, a stamp that was taken of
// a folder, and a bookmark that is neither empty nor too long. Whether the folder still exists is
// not asked.
bool isUsableRuleFolder(const ArchiveDestination& folder) {
    return folder.path.startsWith(QLatin1Char('/')) && folder.path.toUtf8().size() <= FileRule::maxFolderPathBytes &&
           folder.stamp.directory && !folder.bookmark.isEmpty() &&
           folder.bookmark.size() <= ArchiveDestination::maximumBookmarkBytes;
}

QSet<QString> FileRule::extensionSet() const {
    QSet<QString> set;
    // Empty pieces are skipped before trimming, so "jpg,,png" gives two extensions, but "jpg,
    // ,png" also gives an empty one, which validation refuses. "JPG, jpg" becomes the single entry
    // "jpg".
    for (const QString& piece : extensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
        set.insert(piece.trimmed().toLower());
    return set;
}

// Gives the message for the first check that fails, in the order below, or nothing when the rule
// can be used.
std::optional<QString> FileRule::validationMessage() const {
    if (name.trimmed().isEmpty() || name.toUtf8().size() > maxTextBytes)
        return QStringLiteral("Give this rule a name of up to 120 UTF-8 bytes.");
    if (!source || !isUsableRuleFolder(*source))
        return QStringLiteral("Choose a source folder.");
    if (fileRuleActionWritesOutput(action)) {
        if (!destination || !isUsableRuleFolder(*destination))
            return QStringLiteral("Choose an output folder.");
        // cleanPath drops trailing slashes and resolves ".." in the text, so different spellings
        // of one path compare equal.
        const QString from = QDir::cleanPath(source->path);
        const QString to = QDir::cleanPath(destination->path);
        // A folder that holds the source is fine: only the source and what lies under it are refused.
        // The same folder reached by another path (a bind mount) is the source too: a watched rule would
        // take its own outputs for new files.
        if (to == from || to.startsWith(from == QLatin1String("/") ? from : from + QLatin1Char('/'))
            || destination->stamp.sameItem(source->stamp))
            return QStringLiteral("Choose an output folder outside the source folder.");
    }
    for (const QString* text : {&nameContains, &extensions, &requiredTag, &prefix, &suffix, &addedTag})
        if (!fitsText(*text))
            return limitsMessage;
    // A slash here would turn the output name into a path of several parts.
    for (const QString* text : {&prefix, &suffix})
        if (text->contains(QLatin1Char('/')) || text->contains(QLatin1Char(':')))
            return limitsMessage;
    // Equal minimum and maximum sizes pass. The image limits are checked for every action, not
    // just for optimizing.
    if (minimumKiB < 0 || minimumKiB > maxKiB || maximumKiB < minimumKiB || maximumKiB > maxKiB || olderThanDays < 0 ||
        olderThanDays > maxDays || imageQuality < 10 || imageQuality > 100 || imageMaxEdge < 0 || imageMaxEdge > maxEdge)
        return limitsMessage;
    const QSet<QString> set = extensionSet();
    // Counted after folding case and dropping duplicates, so repeated extensions don't use up the
    // limit.
    if (set.size() > maxExtensions)
        return QStringLiteral("Enter up to 20 extensions separated by commas, without dots.");
    // A dot is refused anywhere, so neither ".jpg" nor "tar.gz" is accepted.
    for (const QString& extension : set)
        if (extension.isEmpty() || extension.contains(QLatin1Char('/')) || extension.contains(QLatin1Char(':')) ||
            extension.contains(QLatin1Char('.')))
            return QStringLiteral("Enter up to 20 extensions separated by commas, without dots.");
    // File managers keep a file's tags as one comma-separated list: a comma would split the tag.
    if (requiredTag.contains(QLatin1Char(',')))
        return QStringLiteral("Enter a tag on one line, without commas.");
    // The added tag may be blank under any other action; only its length and null characters were
    // checked above for all of them.
    if (action == FileRuleAction::tag &&
        (addedTag.trimmed().isEmpty() || addedTag.contains(QLatin1Char('\n')) || addedTag.contains(QLatin1Char(','))))
        return QStringLiteral("Enter a tag on one line, without commas.");
    // With both empty, outputName would put the source name together again unchanged.
    if (action == FileRuleAction::rename && prefix.isEmpty() && suffix.isEmpty())
        return QStringLiteral("Add a prefix or suffix for renamed files.");
    return std::nullopt;
}

std::expected<QString, ArchiveError> FileRule::outputName(const QString& sourceName) const {
    if (action == FileRuleAction::tag)
        return sourceName;
    // Split as batch rename splits a name: a leading or trailing dot ends no extension (".bashrc").
    const QString extension = renameExtension(sourceName);
    // The extra 1 is the dot: "report.pdf" has 10 characters, less 3 and 1 leaves "report". With
    // the prefix "new-" and the suffix "-v2" the name becomes "new-report-v2.pdf".
    const QString stem = extension.isEmpty() ? sourceName : sourceName.left(sourceName.size() - extension.size() - 1);
    QString built = prefix + stem + suffix;
    if (!extension.isEmpty())
        built += QLatin1Char('.') + extension;
    // The new ending follows the old extension instead of replacing it, so archiving that file
    // gives "new-report-v2.pdf.zip".
    if (action == FileRuleAction::optimize)
        built += QStringLiteral(".optimized.jpg");
    else if (action == FileRuleAction::archive)
        built += QStringLiteral(".zip");
    // The name must come out as exactly one path component. The split parts serve only as this
    // test; the name returned is the one built above.
    const auto components = sanitizedArchiveEntryPath(built, false);
    if (!components || components->size() != 1)
        return std::unexpected(ArchiveError::unsafePath(built));
    return built;
}

} // namespace talvorn::files
