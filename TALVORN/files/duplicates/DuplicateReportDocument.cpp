/*
 * Turns a scan's snapshot and the chosen keepers into CSV text and moves that text to and from
 * disk. makeText passes the values of every row through cell, which guards and quotes them. write
 * goes through encoded, so the size limit is applied before a file is opened; read applies the
 * same limit and checks the encoding, not the columns.
 */
#include "TALVORN/files/duplicates/DuplicateReportDocument.h"

#include <QSaveFile>
#include <QStringDecoder>

namespace talvorn {

namespace {

bool startsFormula(const QString& value) {
    // Tested before trimming, which would remove these characters and hide them.
    if (value.startsWith(QLatin1Char('\t')) || value.startsWith(QLatin1Char('\r')) || value.startsWith(QLatin1Char('\n')))
        return true;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@');
}

} // namespace

QString DuplicateReportDocument::cell(const QString& value) {
    QString guarded = startsFormula(value) ? QLatin1Char('\'') + value : value;
    // Quotes are doubled before the outer pair is added, so that pair stays single: a"b becomes
    // "a""b", and =1+2 becomes "'=1+2".
    guarded.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + guarded + QLatin1Char('"');
}

QString DuplicateReportDocument::makeText(const DuplicateSnapshot& snapshot, const QHash<QString, QString>& keepers) {
    QStringList lines{QStringLiteral("scanned_at_utc,coverage,sha256,bytes_per_file,review_choice,root,relative_path")};
    const QString scannedAt = snapshot.completedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    const QString coverage = snapshot.isPartial() ? QStringLiteral("Partial") : QStringLiteral("Scanned Scope");
    for (const DuplicateGroup& group : snapshot.groups) {
        if (group.files.isEmpty())
            continue;
        const auto keeper = keepers.find(group.id());
        // A keeper counts only when its path is in the group; otherwise every row stays Unreviewed
        // instead of all being marked as other copies.
        bool chosen = false;
        if (keeper != keepers.end())
            for (const DuplicateFile& file : group.files)
                chosen = chosen || file.relativePath == *keeper;
        const QString bytes = QString::number(group.files.first().stamp.size);
        for (const DuplicateFile& file : group.files) {
            const QString choice = !chosen ? QStringLiteral("Unreviewed")
                                   : file.relativePath == *keeper ? QStringLiteral("Keep")
                                                                  : QStringLiteral("Review Other Copy");
            lines.append(QStringList{cell(scannedAt), cell(coverage), cell(group.checksum), cell(bytes), cell(choice),
                                     cell(snapshot.root.lastKnownPath), cell(file.relativePath)}
                             .join(QLatin1Char(',')));
        }
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

std::expected<QByteArray, DuplicateError> DuplicateReportDocument::encoded() const {
    QByteArray bytes = text.toUtf8();
    // Measured on the UTF-8 bytes, since a character may take several of them.
    if (bytes.size() > maximumBytes)
        return std::unexpected(DuplicateError::reportTooLarge);
    return bytes;
}

std::expected<void, QString> DuplicateReportDocument::write(const QString& path) const {
    const auto bytes = encoded();
    if (!bytes)
        return std::unexpected(errorDescription(bytes.error()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("The review could not be saved: %1.").arg(file.errorString()));
    // QSaveFile writes to a temporary file and replaces the target in commit(); returning before
    // that leaves an existing file at the path untouched.
    if (file.write(*bytes) != bytes->size() || !file.commit())
        return std::unexpected(QStringLiteral("The review could not be saved: %1.").arg(file.errorString()));
    return {};
}

std::expected<DuplicateReportDocument, QString> DuplicateReportDocument::read(const QByteArray& contents) {
    const QString corrupt = QStringLiteral("The file couldn't be opened because it isn't in the correct format.");
    if (contents.isEmpty() || contents.size() > maximumBytes)
        return std::unexpected(corrupt);
    // Stateless makes a sequence cut off at the end of the contents an error instead of something
    // kept for a next call.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(contents);
    if (decoder.hasError())
        return std::unexpected(corrupt);
    return DuplicateReportDocument{text};
}

} // namespace talvorn
