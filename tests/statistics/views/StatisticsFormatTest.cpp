/*
 * Checks how byte counts, data rates and load averages are turned into display text, including
 * missing and impossible values. The fixture pins the default locale to US English around each
 * test, because the expected strings depend on its decimal point and thousands separator.
 */
#include "TALVORN/statistics/views/StatisticsFormat.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class StatisticsFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A default-constructed QLocale is a copy of the current default, which TearDown puts
        // back.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(StatisticsFormatTest, ByteCountsInEitherUnits) {
    constexpr quint64 GiB = 1ULL << 30;
    EXPECT_EQ(StatisticsFormat::byteCount(9 * GiB, QStringLiteral("binary")), QStringLiteral("9 GiB"));
    // 9 GiB is 9,663,676,416 bytes, so the decimal form is 9.66 GB.
    EXPECT_EQ(StatisticsFormat::byteCount(9 * GiB, QStringLiteral("decimal")), QStringLiteral("9.66 GB"));
    EXPECT_EQ(StatisticsFormat::byteCount(16 * GiB, QStringLiteral("decimal")), QStringLiteral("17.18 GB"));
    EXPECT_EQ(StatisticsFormat::byteCount(1023, QStringLiteral("binary")), QStringLiteral("1,023 B"));
    EXPECT_EQ(StatisticsFormat::byteCount(std::nullopt, QStringLiteral("binary")),
              QStringLiteral("Unavailable"));
}

TEST_F(StatisticsFormatTest, DataRatesInBytesOrBits) {
    // Bits use decimal steps even when binary units are chosen: 1,300,000 × 8 = 10,400,000 bits.
    // In bytes the choice counts: 1,300,000 / 1,048,576 is about 1.24, shown as 1.2 MiB/s.
    EXPECT_EQ(StatisticsFormat::dataRate(1'300'000, QStringLiteral("binary"), true),
              QStringLiteral("10.4 Mbit/s"));
    EXPECT_EQ(StatisticsFormat::dataRate(1'300'000, QStringLiteral("binary"), false),
              QStringLiteral("1.2 MiB/s"));
    EXPECT_EQ(StatisticsFormat::dataRate(1'300'000, QStringLiteral("decimal"), false),
              QStringLiteral("1.3 MB/s"));
    EXPECT_EQ(StatisticsFormat::dataRate(1536, QStringLiteral("binary"), false), QStringLiteral("1.5 KiB/s"));
    EXPECT_EQ(StatisticsFormat::dataRate(999, QStringLiteral("decimal"), false), QStringLiteral("999 B/s"));
    // The unit changes at exactly 1000, and a zero fraction is dropped.
    EXPECT_EQ(StatisticsFormat::dataRate(1000, QStringLiteral("decimal"), false), QStringLiteral("1 kB/s"));
    // Negative, NaN and infinite rates read the same as a missing one.
    for (const double odd : {-1.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(StatisticsFormat::dataRate(odd, QStringLiteral("binary"), false), QStringLiteral("\u2014"));
    EXPECT_EQ(StatisticsFormat::dataRate(std::nullopt, QStringLiteral("binary"), true),
              QStringLiteral("\u2014"));
}

TEST_F(StatisticsFormatTest, LoadAveragesWithTwoDigits) {
    // Unlike rates, load averages keep trailing zeros.
    EXPECT_EQ(StatisticsFormat::loadAverages(1.52, 1.3, 1.2), QStringLiteral("1.52 / 1.30 / 1.20"));
}

} // namespace
} // namespace talvorn
