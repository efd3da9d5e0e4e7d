/*
 * Pins how a size typed in kilobytes becomes a byte count and how the picker hands that count to
 * its owner. Parsing and status texts are checked as static functions, without a widget. The
 * picker is then driven by keys and clicks over a limit the test holds itself, read and written
 * through two callbacks.
 */
#include "TALVORN/files/filetools/FileSizeLimitPicker.h"

#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/kit/KitText.h"

#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(FileSizeLimitPickerTest, CustomTextsReadAsDecimalKilobytes)
{
    struct Case {
        const char* text;
        std::optional<qint64> bytes;
    };
    // A comma is read as a decimal point, not as grouping: "1,000" is one kilobyte, so 1,000
    // bytes. Zero marks text that gives no usable size; nullopt is kept for the empty field, while
    // three blanks give 0.
    const Case cases[] = {
        {"250", 250'000},  {"1,5", 1'500},        {"1,000", 1'000},   {" 42 ", 42'000}, {"1.0005", 1'000},
        {"2.5", 2'500},    {"128000", 128'000'000}, {"128000.5", 0},  {"0.5", 0},       {"abc", 0},
        {"   ", 0},        {"1e3", 1'000'000},    {"inf", 0},         {"12kb", 0},      {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeLimitPicker::customBytes(QString::fromLatin1(c.text)), c.bytes) << '"' << c.text << '"';
    EXPECT_EQ(FileSizeLimitPicker::statusText(999), QStringLiteral("Enter 1\u2013128,000 KB"));
    EXPECT_EQ(FileSizeLimitPicker::statusText(0), QStringLiteral("Enter 1\u2013128,000 KB"));
    // The byte limit is 128 × 1,048,576 = 134,217,728, more than the 128,000 KB that can be typed;
    // one byte further is refused.
    EXPECT_NE(FileSizeLimitPicker::statusText(134'217'728), QStringLiteral("Enter 1\u2013128,000 KB"));
    EXPECT_EQ(FileSizeLimitPicker::statusText(134'217'729), QStringLiteral("Enter 1\u2013128,000 KB"));
}

TEST(FileSizeLimitPickerTest, PresetsAndTypingWriteTheCallersLimit)
{
    // The expected texts have commas between digit groups, so the default locale is fixed here and
    // set back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qint64 limit = 750'000;
    QList<qint64> writes;
    FileSizeLimitPicker picker([&] { return limit; }, [&](qint64 bytes) {
        limit = bytes;
        writes.append(bytes);
    });
    EXPECT_EQ(picker.chips()->currentIndex(), -1) << "a limit no preset stands for selects none";
    EXPECT_EQ(picker.statusLine()->text(), QStringLiteral("Limit: 750,000 bytes"));

    picker.customField()->setFocus();
    QTest::keyClicks(picker.customField(), QStringLiteral("12"));
    EXPECT_EQ(writes, (QList<qint64>{1'000, 12'000})) << "each key writes";
    picker.chips()->chip(1)->click();
    EXPECT_EQ(limit, 1'000'000);
    EXPECT_TRUE(picker.customField()->text().isEmpty());
    EXPECT_EQ(picker.chips()->currentIndex(), 1);
    EXPECT_EQ(picker.statusLine()->text(), QStringLiteral("Limit: 1,000,000 bytes"));
    picker.resize(420, 90);
    talvorn::testing::writeShot(picker, QStringLiteral("studio-size-limit"));

    writes.clear();
    QTest::keyClicks(picker.customField(), QStringLiteral("7"));
    QTest::keyClick(picker.customField(), Qt::Key_Backspace);
    EXPECT_EQ(writes, QList<qint64>{7'000}) << "emptying the field writes nothing";
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace talvorn
