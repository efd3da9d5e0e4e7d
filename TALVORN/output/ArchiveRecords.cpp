/*
 * Turns the archive mode and compression choices into their raw texts and back, by handing
 * choiceStoredAs the list of choices along with the rawValue overload that fits them.
 */
#include "TALVORN/output/ArchiveRecords.h"

#include "TALVORN/output/StoredChoice.h"

namespace talvorn {

QString rawValue(ArchiveMode mode)
{
    // A value other than create gets the extract text, so a third mode would need its own branch
    // here.
    return mode == ArchiveMode::create ? QStringLiteral("Create ZIP") : QStringLiteral("Extract ZIP");
}

std::optional<ArchiveMode> archiveModeFromRawValue(const QString& text)
{
    return choiceStoredAs(allArchiveModes(), rawValue, text);
}

QList<ArchiveMode> allArchiveModes()
{
    return {ArchiveMode::create, ArchiveMode::extract};
}

QString rawValue(ArchiveCompression compression)
{
    return compression == ArchiveCompression::deflate ? QStringLiteral("Compress")
                                                      : QStringLiteral("Store Without Compression");
}

std::optional<ArchiveCompression> archiveCompressionFromRawValue(const QString& text)
{
    return choiceStoredAs(allArchiveCompressions(), rawValue, text);
}

QList<ArchiveCompression> allArchiveCompressions()
{
    return {ArchiveCompression::deflate, ArchiveCompression::store};
}

} // namespace talvorn
