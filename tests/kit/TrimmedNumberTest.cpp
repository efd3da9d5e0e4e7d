/*
 * Formats numbers in English, German and Arabic locales and checks that trailing zeros after the
 * separator go, while the zeros of 10 and 100 stay.
 */
#include "TALVORN/kit/TrimmedNumber.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(TrimmedNumberTest, TrailingZerosAndABareSeparatorGoInTheLocalesOwnDigits) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const struct {
        double value;
        // The most decimals kept, not a fixed count: 0.004 at 2 digits rounds to 0.00 and ends as
        // 0.
        int digits;
        // Held by reference, so the locales above must outlive the table.
        const QLocale& locale;
        QString said;
    } cases[] = {
        {2.5, 2, english, QStringLiteral("2.5")},
        {3.0, 2, english, QStringLiteral("3")},
        {10.0, 1, english, QStringLiteral("10")},
        {100.0, 0, english, QStringLiteral("100")},
        {1204.75, 3, english, QStringLiteral("1,204.75")},
        {0.004, 2, english, QStringLiteral("0")},
        {1.5, 2, german, QStringLiteral("1,5")},
        // Digits other than 0–9 lose their zeros too: "2.50" in Arabic-Indic digits.
        {2.5, 2, arabic, arabic.toString(2.5, 'f', 1)},
        {3.0, 2, arabic, arabic.toString(3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmedNumber(c.value, c.digits, c.locale), c.said) << c.value << " with " << c.digits << " digits";
}

} // namespace
} // namespace talvorn
