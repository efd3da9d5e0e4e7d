/*
 * Pins the exact text the statistics CSV export produces and how bytes are read back into a
 * document. A helper builds history points with fixed values, csvText turns them into rows, and
 * contents and read carry a document's text to bytes and back. The locale test changes
 * process-wide settings and puts them back before it compares anything.
 */
#include "TALVORN/statistics/archive/StatisticsExportDocument.h"

#include <QLocale>
#include <QTimeZone>
#include <clocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

StatisticsHistoryPoint historyPoint(int second, std::optional<double> cpu, std::optional<QString> interface) {
    StatisticsHistoryPoint point;
    point.id = quint64(second);
    point.time = QDateTime(QDate(2025, 3, 1), QTime(12, 5, second), QTimeZone::utc());
    point.cpu = cpu;
    point.memory = 0.5;
    point.received = 1234.5678;
    // Rounds to zero at three decimals, yet the expected cell is -0.000: the sign survives the
    // rounding.
    point.sent = -0.0004;
    point.interface = std::move(interface);
    point.segment = 3;
    point.networkSegment = 12;
    return point;
}

// The golden text holds for a German user too: numbers keep their point, times their UTC form.
TEST(StatisticsExportDocumentTest, RecentHistoryIsWrittenInTheFixedFormatWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Fractions become percentages, so 0.1234 is written as 12.340, and a missing CPU value leaves
    // an empty cell. An interface name starting with = gets an apostrophe in front, and its inner
    // quotes are doubled.
    const QString text = StatisticsExportDocument::csvText(
        {historyPoint(0, 0.1234, QStringLiteral("eth0")), historyPoint(2, std::nullopt, QStringLiteral("=cmd|\"x\""))});
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    EXPECT_EQ(text, QStringLiteral("timestamp_utc,cpu_percent,memory_used_percent,received_bytes_per_second,"
                                   "sent_bytes_per_second,interface,segment,network_segment\r\n"
                                   "2025-03-01T12:05:00Z,12.340,50.000,1234.568,-0.000,\"eth0\",3,12\r\n"
                                   "2025-03-01T12:05:02Z,,50.000,1234.568,-0.000,\"'=cmd|\"\"x\"\"\",3,12\r\n"));
    EXPECT_EQ(StatisticsExportDocument::csvText({}), StatisticsExportDocument::recentHeader + QStringLiteral("\r\n"));
}

TEST(StatisticsExportDocumentTest, ReadingTakesUtf8AndRefusesAnythingElse) {
    // The middle dot is outside ASCII, so the round trip shows that the text really passes through
    // UTF-8.
    const StatisticsExportDocument document{QStringLiteral("a,\"b · c\"\r\n")};
    const QByteArray bytes = document.contents();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const auto read = StatisticsExportDocument::read(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, document.text);
    EXPECT_FALSE(StatisticsExportDocument::read(QByteArray()).has_value());
    // 0xFF can't occur in valid UTF-8, so the whole input is refused, the readable "ab" before it
    // included.
    EXPECT_EQ(StatisticsExportDocument::read(QByteArray("ab\xFF\xFE", 4)).error(),
              StatisticsExportDocument::notReadableMessage);
}

} // namespace
} // namespace talvorn
