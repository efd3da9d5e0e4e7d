/*
 * Checks the text for a signed byte count, which counts in thousands and takes its locale as an
 * argument.
 */
#include "TALVORN/kit/FileByteCount.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvorn {
namespace {

TEST(FileByteCountTest, SizesReadAsTheFileManagerWritesThem) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // KB shows no decimals, MB at most one and GB two, with trailing zeros dropped. Halves round
    // away from zero: 1,500 gives 2 KB and -2,500 gives -3 KB.
    const std::pair<qint64, const char*> golden[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // rounds up to 1,000 KB: the next unit
        {1'250'000, "1.3 MB"},
        {20'000'000, "20 MB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000'000, "5 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-2500, "-3 KB"},
    };
    for (const auto& [bytes, text] : golden)
        EXPECT_EQ(fileByteCount(bytes, english), QString::fromLatin1(text)) << bytes;
    // The locale changes the decimal mark, not the unit.
    EXPECT_EQ(fileByteCount(1'250'000, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1,3 MB"));
}

} // namespace
} // namespace talvorn
