/*
 * Checks three formatters that turn optional numbers into display text: data rates, byte counts
 * and percentages. The expected strings use a comma for thousands and a dot for decimals, so the
 * fixture sets the process-wide default locale before each test body runs. A missing value gives
 * placeholder text, a dash for rates and percentages but a word for byte counts.
 */
#include "TALVORN/kit/ExportFormatting.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

class ExportFormattingTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Leaves the C locale as the default, not whichever locale was set before the test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ExportFormattingTest, DataRatesClimbUnitsAtTheirBase) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> value;
        ByteUnitBase base;
        bool bits;
        const char* text;
    };
    // Bit rates multiply by 8 and climb in thousands whatever the base: 1.25e6 bytes are
    // 10,000,000 bits, so both rows give 10 Mbit/s. Rates stop at tera, so 5e18 stays 5,000,000
    // TB/s.
    const Case cases[] = {
        {1023, ByteUnitBase::binary, false, "1,023 B/s"},
        {1024, ByteUnitBase::binary, false, "1 KiB/s"},
        {1536, ByteUnitBase::binary, false, "1.5 KiB/s"},
        {1000, ByteUnitBase::decimal, false, "1 kB/s"},
        {1.25e6, ByteUnitBase::binary, true, "10 Mbit/s"},
        {1.25e6, ByteUnitBase::decimal, true, "10 Mbit/s"},
        {0, ByteUnitBase::binary, false, "0 B/s"},
        {5e18, ByteUnitBase::decimal, false, "5,000,000 TB/s"},
        {-1, ByteUnitBase::binary, false, "—"},
        {inf, ByteUnitBase::binary, false, "—"},
        {std::nullopt, ByteUnitBase::binary, false, "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDataRate(c.value, c.base, c.bits), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(ExportFormattingTest, ByteCountsStopAtExabytes) {
    EXPECT_EQ(formatByteCount(1000, ByteUnitBase::binary), QStringLiteral("1,000 B"));
    EXPECT_EQ(formatByteCount(1000, ByteUnitBase::decimal), QStringLiteral("1 kB"));
    // 3 << 29 is 1.5 times 2^30.
    EXPECT_EQ(formatByteCount(quint64(3) << 29, ByteUnitBase::binary), QStringLiteral("1.5 GiB"));
    // 2^64 - 1 is just under 16 times 2^60 and rounds up to 16.
    EXPECT_EQ(formatByteCount(~quint64(0), ByteUnitBase::binary), QStringLiteral("16 EiB"));
    EXPECT_EQ(formatByteCount(~quint64(0), ByteUnitBase::decimal), QStringLiteral("18.45 EB"));
    EXPECT_EQ(formatByteCount(std::nullopt, ByteUnitBase::binary), QStringLiteral("Unavailable"));
}

TEST_F(ExportFormattingTest, PercentagesAreWholeAndUnclamped) {
    EXPECT_EQ(formatPercent(0.0), QStringLiteral("0%"));
    // The input is a fraction of 1, and values above 1 are not cut to 100%.
    EXPECT_EQ(formatPercent(1.5), QStringLiteral("150%"));
    EXPECT_EQ(formatPercent(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatPercent(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
}

} // namespace
} // namespace talvorn
