#include "TALVORN/files/output/ArchiveRecords.h"

namespace talvorn {

QString rawValue(ArchiveMode mode)
{
    return mode == ArchiveMode::create ? QStringLiteral("Create ZIP") : QStringLiteral("Extract ZIP");
}

std::optional<ArchiveMode> archiveModeFromRawValue(const QString& text)
{
    for (const ArchiveMode mode : allArchiveModes()) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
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
    for (const ArchiveCompression compression : allArchiveCompressions()) {
        if (rawValue(compression) == text)
            return compression;
    }
    return std::nullopt;
}

QList<ArchiveCompression> allArchiveCompressions()
{
    return {ArchiveCompression::deflate, ArchiveCompression::store};
}

} // namespace talvorn
