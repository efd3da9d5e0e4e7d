/*
 * Checks the colour, slider and position controls of the look editor. The static helpers are
 * tested straight on rows of input and expected output, while the slider and the picker are built
 * with a callback that appends to a local list. That list stands in for the stored setting, so a
 * test can tell what was written, and how often, apart from what the control shows.
 */
#include "TALVORN/capture/editor/CapturePackedColor.h"
#include "TALVORN/capture/editor/CapturePositionPicker.h"
#include "TALVORN/capture/editor/CaptureValueSlider.h"
#include "TALVORN/kit/HapticSlider.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(LookControlsTest, NeutralPointsRoundingAndValueText) {
    const struct {
        const char* title;
        CaptureValueSlider::Range range;
        std::optional<double> neutral;
    } neutrals[] = {
        {"Left – right", {0, 100}, 50.0}, {"Up – down", {0, 100}, 50.0}, {"Tilt back", {-35, 35}, 0.0},
        {"Size", {3, 40}, std::nullopt},  {"Strength", {0, 100}, std::nullopt},
        {"Left - right", {0, 100}, std::nullopt}, // a hyphen is not the en dash
    };
    // Title and range go in together, and only the title differs between the 50.0 row for "Left –
    // right" and the hyphen row that gives no neutral point.
    for (const auto& row : neutrals)
        EXPECT_EQ(CaptureValueSlider::neutralFor(QString::fromUtf8(row.title), row.range), row.neutral) << row.title;

    // Halves go away from zero on both sides: 12.5 gives 13 and -34.5 gives -35, while 12.49 drops
    // to 12.
    const struct {
        double real;
        qint64 stored;
    } rounding[] = {{49.5, 50}, {-34.5, -35}, {12.5, 13}, {-0.5, -1}, {12.49, 12}, {0.0, 0}};
    for (const auto& row : rounding)
        EXPECT_EQ(CaptureValueSlider::stored(row.real), row.stored) << row.real;

    EXPECT_EQ(CaptureValueSlider::valueText(-35, QStringLiteral("°")), QStringLiteral("-35 °"));
    EXPECT_EQ(CaptureValueSlider::valueText(12, QStringLiteral("%")), QStringLiteral("12 %"));
}

TEST(LookControlsTest, ASliderWritesWholeNumbersThroughItsBinding) {
    QList<qint64> written;
    CaptureValueSlider slider(QStringLiteral("Tilt back"), 0, {-35, 35}, QStringLiteral("°"),
                              [&written](qint64 v) { written.append(v); });
    slider.slider()->setEditing(true);
    slider.slider()->writeFromSlider(-34.5);
    slider.slider()->setEditing(false);
    // Comparing the whole list also catches a second write of the same value.
    EXPECT_EQ(written, QList<qint64>{-35});
    EXPECT_EQ(slider.valueText(), QStringLiteral("-35 °"));
}

TEST(LookControlsTest, PackedColours) {
    const QColor shown = CapturePackedColor::color(0xE5E5E8);
    EXPECT_EQ(shown.red(), 229);
    EXPECT_EQ(shown.green(), 229);
    EXPECT_EQ(shown.blue(), 232);
    EXPECT_EQ(shown.alpha(), 255);
    EXPECT_EQ(CapturePackedColor::color(0xFF123456).red(), 0x12); // the top byte is ignored
    EXPECT_EQ(CapturePackedColor::packed(Qt::white, 0), 0xFFFFFFu);
    EXPECT_EQ(CapturePackedColor::packed(QColor(10, 20, 30, 128), 0), 0x0A141Eu);
    // An invalid QColor yields the second argument, the fallback; valid colours above ignore it
    // and lose their alpha.
    EXPECT_EQ(CapturePackedColor::packed(QColor(), 0x123456), 0x123456u);
    EXPECT_EQ(CapturePackedColor::packed(QColor::fromHsvF(0, 0, 1), 0), 0xFFFFFFu);
}

TEST(LookControlsTest, PickerMarksOneCellAndWritesTheIndex) {
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names.append(QStringLiteral("Position %1").arg(i));
    QList<qint64> written;
    CapturePositionPicker picker(8, names, [&written](qint64 v) { written.append(v); });
    ASSERT_EQ(picker.cells().size(), 9);
    EXPECT_TRUE(picker.cells()[8]->isChecked());
    EXPECT_EQ(picker.cells()[8]->toolTip(), QStringLiteral("Position 8"));
    picker.cells()[4]->click();
    EXPECT_EQ(written, QList<qint64>{4});
    EXPECT_TRUE(picker.cells()[4]->isChecked());
    EXPECT_FALSE(picker.cells()[8]->isChecked());
    // With nine cells the valid indexes are 0 to 8, so 12 must clear the old mark.
    picker.setSelection(12);
    for (QAbstractButton* cell : picker.cells())
        EXPECT_FALSE(cell->isChecked());
}

} // namespace
} // namespace talvorn
