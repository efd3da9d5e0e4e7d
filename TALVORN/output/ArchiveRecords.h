#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvorn {

// What the archives page does with its input. The raw value is the stored setting and the label.
enum class ArchiveMode { create, extract };
QString rawValue(ArchiveMode mode);
// Only the exact raw text gives a value; the caller applies its default otherwise.
std::optional<ArchiveMode> archiveModeFromRawValue(const QString& text);
QList<ArchiveMode> allArchiveModes();

// How the ZIP writer stores file data.
enum class ArchiveCompression { deflate, store };
QString rawValue(ArchiveCompression compression);
std::optional<ArchiveCompression> archiveCompressionFromRawValue(const QString& text);
QList<ArchiveCompression> allArchiveCompressions();

// One report of a running file job, replaced whole at each report.
struct ArchiveProgress {
    QString phase = QStringLiteral("Preparing");
    QString item;
    qint64 completedItems = 0;
    qint64 totalItems = 0;
    qint64 bytes = 0;
};

// The result of one finished output job.
struct ArchiveOutput {
    QUrl url;
    bool directory = false;
    qint64 fileCount = 0;
    qint64 inputBytes = 0;
    qint64 outputBytes = 0;
    QDateTime completedAt;

    friend bool operator==(const ArchiveOutput& a, const ArchiveOutput& b)
    {
        return a.url == b.url && a.directory == b.directory && a.fileCount == b.fileCount
            && a.inputBytes == b.inputBytes && a.outputBytes == b.outputBytes
            && a.completedAt.toMSecsSinceEpoch() == b.completedAt.toMSecsSinceEpoch()
            && a.completedAt.isValid() == b.completedAt.isValid();
    }
};

} // namespace talvorn
