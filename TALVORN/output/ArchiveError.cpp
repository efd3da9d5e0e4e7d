/*
 * Builds the errors of the archive jobs, each with its finished sentence for the user. Every error
 * made here passes through `make`, which picks the sentence by kind and shortens long paths in
 * some sentences while the error keeps the whole path. A failed write can come in as a system
 * error number; it is first mapped to a cause, so a full disk or a refusing folder gets its own
 * kind. Those two kinds take their sentences from the file jobs' shared causes instead of wording
 * them here.
 */
#include "TALVORN/output/ArchiveError.h"

#include "TALVORN/output/FileJobCause.h"

#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// Paths longer than this many user-perceived characters are cut in the four path messages that sit in
// running text; the clean-up message names what the user must review, so it keeps the whole path.
constexpr int shownPathCharacters = 160;

// Expects `path` already shortened where that applies, and ignores it for the kinds whose sentence
// names no path.
QString sentence(ArchiveError::Kind kind, const QString& path)
{
    using Kind = ArchiveError::Kind;
    // Leaving out a default lets the compiler warn when a new kind has no sentence. The empty
    // return after the switch is reached only by a value outside the enum.
    switch (kind) {
    case Kind::unsafePath:
        return QStringLiteral("The archive contains an unsafe or unsupported path: ") + path
            + QStringLiteral(". Nothing was extracted.");
    case Kind::collision:
        return QStringLiteral("Two paths collide, or a file is used as a folder: ") + path
            + QStringLiteral(". Choose different source names or another archive.");
    case Kind::unsupportedSource:
        return QStringLiteral("This source is not a supported local file or folder: ") + path
            + QStringLiteral(". Links, file packages, and cloud placeholders are not supported.");
    case Kind::corruptEntry:
        return QStringLiteral("The data or checksum does not match for ") + path
            + QStringLiteral(". Choose an intact archive.");
    case Kind::cleanupIncomplete:
        return QStringLiteral("The operation did not finish, and some output could not be safely removed. Review ")
            + path + QStringLiteral(".");
    case Kind::invalidZIP:
        return QStringLiteral("This ZIP is incomplete or has inconsistent headers. Choose another archive.");
    case Kind::unsupportedZIP:
        return QStringLiteral("This ZIP variant is not supported. Use a single-volume, unencrypted ZIP32 with Store "
                              "or Deflate and UTF-8 or ASCII filenames.");
    // The numbers are written into the text, and the entry, level and path figures repeat
    // `ArchiveEntryPathLimits`. A changed limit needs a changed sentence.
    case Kind::limit:
        return QStringLiteral("This operation exceeds a limit: 128 MiB per file or ZIP, 512 MiB expanded data, "
                              "5,000 entries, 32 folder levels, or 1,024 UTF-8 bytes per path. Choose a smaller "
                              "input.");
    case Kind::changed:
        return QStringLiteral("A selected source or destination changed. Select the intended location again and "
                              "review a new preview.");
    case Kind::inaccessible:
        return QStringLiteral("This location could not be read or verified. Check access and select it again.");
    case Kind::destinationExists:
        return QStringLiteral("An item already uses this output name. Choose a new name; existing items are never "
                              "overwritten.");
    case Kind::writeFailed:
        return QStringLiteral("The output could not be written. Check folder access and free disk space, then try "
                              "again.");
    case Kind::diskFull:
        return fileJobCauseSentence(FileJobCause::diskFull);
    case Kind::folderRefuses:
        return fileJobCauseSentence(FileJobCause::folderRefuses);
    case Kind::outputInsideSource:
        return QStringLiteral("Choose a destination outside the selected source folders so the output cannot "
                              "become part of its own archive.");
    case Kind::cancelled:
        return QStringLiteral("Cancelled.");
    }
    return {};
}

} // namespace

ArchiveError ArchiveError::writeFailed(int error)
{
    // `unreadableInput` stands in here for "no cause found", so an error number without a cause of
    // its own leaves the switch and becomes the general write failure.
    switch (fileJobCauseOfWrite(error).value_or(FileJobCause::unreadableInput)) {
    case FileJobCause::diskFull: return make(Kind::diskFull, {});
    case FileJobCause::folderRefuses: return make(Kind::folderRefuses, {});
    case FileJobCause::unreadableInput: break;
    }
    return writeFailed();
}

QString leadingGraphemes(const QString& text, int count)
{
    // The finder starts at position 0 and reports positions in UTF-16 units, so a character built
    // from several units is kept whole. For "e" with a combining accent followed by "x", a count
    // of 1 stops at position 2 and returns both units of the accented letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // A negative position means the text ended before `count` characters were seen, so it is
        // returned unchanged. A text of exactly `count` characters leaves the loop normally and is
        // also returned whole.
        if (next < 0)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

ArchiveError ArchiveError::make(Kind kind, const QString& path)
{
    ArchiveError error;
    error.kind = kind;
    // The field keeps the full path, and equality compares it. Two errors whose paths differ only
    // after the first 160 characters therefore show the same message but are not equal.
    error.path = path;
    const bool cut = kind == Kind::unsafePath || kind == Kind::collision || kind == Kind::unsupportedSource
        || kind == Kind::corruptEntry;
    error.message = sentence(kind, cut ? leadingGraphemes(path, shownPathCharacters) : path);
    return error;
}

} // namespace talvorn
