/*
 * Turns history points into CSV text, and bytes read from a file back into text. csvText writes
 * recentHeader and then calls csvLine for each point, so the field order in csvLine has to match
 * that header. read checks the encoding alone: it neither parses rows nor looks for the header.
 */
#include "TALVORN/statistics/archive/StatisticsExportDocument.h"

#include "TALVORN/kit/ExportFormatting.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

namespace talvorn {

namespace {

// An absent fraction stays absent instead of becoming 0; 0.25 becomes 25.
std::optional<double> percentOf(const std::optional<double>& fraction) {
    if (!fraction)
        return std::nullopt;
    return *fraction * 100;
}

} // namespace

QString StatisticsExportDocument::csvLine(const StatisticsHistoryPoint& point) {
    return QStringList{csvTimestamp(point.time),
                       formatExportNumber(percentOf(point.cpu)),
                       formatExportNumber(percentOf(point.memory)),
                       formatExportNumber(point.received),
                       formatExportNumber(point.sent),
                       csvField(point.interface),
                       QString::number(point.segment),
                       QString::number(point.networkSegment)}
        .join(QLatin1Char(','));
}

QString StatisticsExportDocument::csvText(const QList<StatisticsHistoryPoint>& points) {
    static const QString lineEnd = QStringLiteral("\r\n");
    QString text = recentHeader + lineEnd;
    for (const StatisticsHistoryPoint& point : points)
        text += csvLine(point) + lineEnd;
    return text;
}

std::expected<StatisticsExportDocument, QString> StatisticsExportDocument::read(const QByteArray& contents) {
    if (contents.isEmpty())
        return std::unexpected(notReadableMessage);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(contents);
    // The decoder converts when its result is assigned to the string, so the error flag is
    // meaningful from here on. Stateless makes a sequence cut off at the end of the bytes count as
    // an error too.
    if (decoder.hasError())
        return std::unexpected(notReadableMessage);
    return StatisticsExportDocument{std::move(text)};
}

} // namespace talvorn
