#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <expected>

namespace talvorn {

// A comma-separated text file handed to the file chooser: the recent statistics history, or the
// archive's summaries. Written as UTF-8 without a byte-order mark; read back only when it is UTF-8.
struct StatisticsExportDocument {
    static inline const QString notReadableMessage =
        QStringLiteral("The file could not be read: it is empty or not UTF-8 text.");
    static inline const QString recentHeader =
        QStringLiteral("timestamp_utc,cpu_percent,memory_used_percent,received_bytes_per_second,"
                       "sent_bytes_per_second,interface,segment,network_segment");

    QString text;

    // The recent history: the header, then one line per point in the order given, each ended by CR LF.
    static QString csvText(const QList<StatisticsHistoryPoint>& points);
    // One point's eight fields, without the line end.
    static QString csvLine(const StatisticsHistoryPoint& point);

    static std::expected<StatisticsExportDocument, QString> read(const QByteArray& contents);
    QByteArray contents() const { return text.toUtf8(); }
};

} // namespace talvorn
