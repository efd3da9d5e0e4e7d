/*
 * Checks the disk activity card by the texts it shows while the samples beneath it change.
 * script() puts a sample into the harness's sampler, statistics.read() takes it through the
 * controller, and the card's texts are then joined and searched. The order counts: a sample has to
 * be scripted before the read that is meant to deliver it.
 */
#include "TALVORN/statistics/views/DiskActivityView.h"
#include "tests/statistics/views/StatisticsViewsHarness.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace talvorn::statisticsviews {
namespace {

// The id also goes into both names, so disk("0", ...) appears as nvme0 in the card's text.
DiskActivityCounter disk(const char* id, quint64 read, quint64 written, bool external = false) {
    DiskActivityCounter counter;
    counter.id = QLatin1String(id);
    counter.name = QStringLiteral("Samsung SSD ") + QLatin1String(id);
    counter.bsdName = QStringLiteral("nvme") + QLatin1String(id);
    counter.isExternal = external;
    counter.bytesRead = read;
    counter.bytesWritten = written;
    return counter;
}

void script(Statistics& statistics, QList<DiskActivityCounter> devices, int unclassified = 0) {
    // The sample lies one second past the sampler's uptime, and its date is that same figure added
    // to a fixed time: an uptime of 100 gives 101 and 1,700,000,101.
    const double uptime = statistics.sampler.uptime + 1;
    statistics.sampler.next.diskActivity =
        DiskActivitySample{QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(uptime), Qt::UTC), uptime, std::move(devices),
                           unclassified, false};
}

TEST(DiskActivityViewTest, TheCardFollowsTheSelectedDiskItsRatesAndItsAbsence) {
    Statistics statistics;
    DiskActivityView card(statistics.controller);
    script(statistics, {disk("0", 1'000'000, 2'000'000), disk("1", 0, 0, true)}, 3);
    statistics.read();
    // The first disk is selected by itself; one sample gives no rate yet.
    ASSERT_TRUE(statistics.controller.diskSelection().has_value());
    QString texts = card.shownTexts().join('\n');
    EXPECT_TRUE(texts.contains(QStringLiteral("Waiting for two samples on this disk."))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Samsung SSD 0 · nvme0 · Internal")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Samsung SSD 1 · nvme1 · External")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3 storage devices could not be identified safely.")));

    // Disk 0 has now read 2,000,000 bytes more and written 500,000 more than in the first sample,
    // so both rates can be worked out and no dash may be left in the texts.
    script(statistics, {disk("0", 3'000'000, 2'500'000), disk("1", 0, 0, true)});
    statistics.read();
    texts = card.shownTexts().join('\n');
    EXPECT_FALSE(texts.contains(QStringLiteral("Waiting for two samples")));
    EXPECT_FALSE(texts.contains(QStringLiteral("\u2014")));
    fitHeight(card, 600);
    talvorn::testing::writeShot(card, QStringLiteral("statistics-disk-activity-disks"));

    // The selected disk gone: it stays selected and is named unavailable.
    script(statistics, {disk("1", 0, 0, true)});
    statistics.read();
    texts = card.shownTexts().join('\n');
    EXPECT_TRUE(texts.contains(QStringLiteral(" (unavailable)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("The selected disk is unavailable. Reconnect it or choose another disk.")));
    talvorn::testing::writeShot(card, QStringLiteral("statistics-disk-activity-unavailable"));
    // Choosing the listed disk shows it.
    card.picker()->setCurrentIndex(card.picker()->findData(QStringLiteral("1")));
    // QComboBox sends activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    Q_EMIT card.picker()->activated(card.picker()->currentIndex());
    EXPECT_EQ(statistics.controller.diskSelection()->id, QStringLiteral("1"));
    EXPECT_FALSE(card.shownTexts().join('\n').contains(QStringLiteral("(unavailable)")));
}

} // namespace
} // namespace talvorn::statisticsviews
