#pragma once

#include "TALVORN/files/duplicates/DuplicateModel.h"

#include <QHash>
#include <QString>

#include <expected>

namespace talvorn {

// The review of a finished scan as a CSV table a spreadsheet opens: one line per grouped file with
// its checksum, size, the user's keep choice and where it lies. UTF-8, CR LF after every line.
struct DuplicateReportDocument {
    static constexpr qint64 maximumBytes = 16 * 1024 * 1024;
    static inline const QString defaultName = QStringLiteral("TALVORN-Duplicate-Review");

    QString text;

    // `keepers`: group id to the relative path of the copy to keep.
    static QString makeText(const DuplicateSnapshot& snapshot, const QHash<QString, QString>& keepers);
    // One cell: an apostrophe before a value a spreadsheet would run as a formula (also after leading
    // white space, or starting with a tab, CR or LF), quotes doubled, the whole in quotes.
    static QString cell(const QString& value);

    // The text's UTF-8 bytes, refused above 16 MiB before anything is written.
    std::expected<QByteArray, DuplicateError> encoded() const;
    // Writes the whole file or nothing; a failure is the sentence to show.
    std::expected<void, QString> write(const QString& path) const;
    // A review read back: refused when empty, above 16 MiB or not UTF-8.
    static std::expected<DuplicateReportDocument, QString> read(const QByteArray& contents);
};

} // namespace talvorn
