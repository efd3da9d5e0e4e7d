/*
 * Checks the parts of the capture editor that surround the canvas: the table of tools, the default
 * style, the letter keys, the toolbar and the option controls. The tool table is the base for the
 * rest, since a key is turned into a tool there and the toolbar is then told to show it. The
 * option controls work differently: they take a starting value and a callback, and the tests pass
 * callbacks that write into a local style or counter. A test changes a control first and reads the
 * local second, so the local has to outlive the control.
 */
#include "TALVORN/capture/editor/CaptureEditorTool.h"
#include "TALVORN/capture/editor/EditorToolButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using T = CaptureEditorTool;

// Takes each tool's raw value and key from the table and looks the tool up again by both. Two
// tools sharing a raw value or a key would fail here for at least one of them, because a lookup
// gives back a single tool.
TEST(CaptureEditorToolsTest, ToolTextsRawValuesAndGroups) {
    EXPECT_EQ(editortools::allCases().size(), 15u);
    QSet<QChar> keys;
    for (const T tool : editortools::allCases()) {
        const auto& t = editortools::texts(tool);
        EXPECT_EQ(editortools::fromRawValue(QString::fromLatin1(t.rawValue)), tool);
        EXPECT_EQ(editortools::forKey(QLatin1Char(t.key)), tool);
        keys.insert(QLatin1Char(t.key));
    }
    EXPECT_EQ(keys.size(), 15) << "every key picks one tool";
    // The inspector's heading and its rows of edits draw these names as they stand: an unmapped one
    // is the kit's empty ring. Undotted names ("scribble", "crop") escape the kit's sweep of the sources.
    for (const T tool : editortools::allCases())
        EXPECT_FALSE(KitSymbols::iconName(QString::fromLatin1(editortools::texts(tool).symbol)).isEmpty())
            << editortools::texts(tool).symbol;
    // Raw values match by exact case: "blackOut" is found, while "blackout" and "Arrow" give no
    // tool at all instead of a near match.
    EXPECT_EQ(editortools::fromRawValue(QStringLiteral("blackOut")), T::blackOut);
    EXPECT_FALSE(editortools::fromRawValue(QStringLiteral("blackout")));
    EXPECT_FALSE(editortools::fromRawValue(QStringLiteral("Arrow")));
    EXPECT_EQ(editortools::toolTip(T::arrow), QStringLiteral("Arrow (A): Drag from where the arrow starts to where it points."));
    // The group sizes must add up to the size of the whole table, so a tool left out of the groups
    // lowers the sum.
    int grouped = 0;
    for (const auto& group : editortools::groups())
        grouped += static_cast<int>(group.size());
    EXPECT_EQ(grouped, 15);
    EXPECT_TRUE(editortools::isInkTool(T::number));
    EXPECT_FALSE(editortools::isInkTool(T::highlight));
    EXPECT_TRUE(editortools::isThicknessTool(T::pen));
    EXPECT_FALSE(editortools::isThicknessTool(T::text));
}

TEST(CaptureEditorToolsTest, StyleDefaultsPalettesAndAnnotationScale) {
    // Sets the three inks by hand to the first colour of their palettes and expects a default
    // style. The order of a palette therefore matters: moving another colour to the front breaks
    // this.
    CaptureEditorStyle built;
    built.ink = CaptureEditorStyle::mainPalette().first();
    built.highlightInk = CaptureEditorStyle::highlightPalette().first();
    built.coverInk = CaptureEditorStyle::coverPalette().first();
    EXPECT_TRUE(built == CaptureEditorStyle{});
    // Equality takes in the ink's name: the colour parts are unchanged here and the two styles
    // still differ.
    built.ink.name = QStringLiteral("Crimson");
    EXPECT_FALSE(built == CaptureEditorStyle{});
    EXPECT_EQ(CaptureEditorStyle::mainPalette().size(), 13);
    EXPECT_EQ(CaptureEditorStyle::highlightPalette().size(), 6);
    EXPECT_EQ(CaptureEditorStyle::coverPalette().size(), 5);
    // 9 / 16 = 0.5625, so a ratio is width over height. Row 5 is also the one whose button reads
    // 9:16 in the crop grid.
    EXPECT_DOUBLE_EQ(CaptureEditorStyle::cropAspects()[5].ratio, 0.5625);
    // The expected scales fit the shorter side divided by 320, with a floor of 2: 1080 / 320 =
    // 3.375 and 3200 / 320 = 10, while 639 / 320 = 1.997 and 100 / 320 = 0.3125 are both raised to
    // 2. Without a picture the scale is 3.125, as for a shorter side of 1000.
    const struct {
        std::optional<QSize> picture;
        double scale;
    } rows[] = {{std::nullopt, 3.125}, {QSize(1920, 1080), 3.375}, {QSize(100, 5000), 2}, {QSize(3200, 3200), 10},
                {QSize(639, 2000), 2}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(CaptureEditorStyle::annotationScale(row.picture), row.scale);
    // An ink made from a free colour is named Custom and holds its parts on a scale from 0 to 1,
    // so red 255 becomes 1.
    const ScreenshotInk custom = ScreenshotInk::fromColor(QColor(255, 0, 0));
    EXPECT_EQ(custom.name, QStringLiteral("Custom"));
    EXPECT_DOUBLE_EQ(custom.red, 1);
}

// Runs a table of key presses through the filter and compares two things for each row: whether the
// press was swallowed, and which tool the toolbar shows afterwards. A refused press must leave
// both alone, so that the letter can go on to the widget it was meant for.
TEST(CaptureEditorToolsTest, ToolKeysTableWithModifiersAndTextFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toolbar = new CaptureEditorToolbar(true);
    auto* field = new QLineEdit;
    auto* plain = new QPushButton(QStringLiteral("Canvas"));
    layout->addWidget(toolbar);
    layout->addWidget(field);
    layout->addWidget(plain);
    // A second top-level widget, outside the window that ToolKeys was given. A press aimed at its
    // button must be let through.
    QWidget other;
    auto* otherButton = new QPushButton(&other);
    bool typingText = false;
    // The callback's result decides whether the press is swallowed: false lets it through. It
    // refuses before looking at the letter when text is waiting, so A does not pick the arrow
    // then. Being declared after the window, `keys` is destroyed before it.
    ToolKeys keys(&window, [&](QChar key) {
        if (typingText)
            return false;
        const auto tool = editortools::forKey(key);
        if (tool)
            toolbar->setCurrent(*tool);
        return tool.has_value();
    });
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QWidget* target;
        bool focusInField;
        bool waitingText;
        std::optional<T> picked;
    } rows[] = {
        {"B picks blur", Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), plain, false, false, T::blur},
        {"Shift+B picks blur too", Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"), plain, false, false, T::blur},
        {"Ctrl+B is left alone", Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"), plain, false, false, std::nullopt},
        {"Alt+B is left alone", Qt::Key_B, Qt::AltModifier, QStringLiteral("b"), plain, false, false, std::nullopt},
        {"Super+B is left alone", Qt::Key_B, Qt::MetaModifier, QStringLiteral("b"), plain, false, false, std::nullopt},
        {"a text field types the letter", Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), field, true, false, std::nullopt},
        {"Q is no tool's key", Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), plain, false, false, std::nullopt},
        {"another window is left alone", Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), otherButton, false, false,
         std::nullopt},
        {"a text annotation waiting to be typed refuses", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), plain, false,
         true, std::nullopt},
        {"X picks the cover", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), plain, false, false, T::blackOut},
    };
    window.show();
    for (const auto& row : rows) {
        // Back to Select before each row, so a tool left by the row before can't pass for a pick
        // of this one, and `value_or(T::select)` can stand for "nothing changed".
        toolbar->setCurrent(T::select);
        typingText = row.waitingText;
        if (row.focusInField)
            field->setFocus();
        else
            plain->setFocus();
        field->clear();
        QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, row.text);
        // Calls the filter by hand, so the press is not delivered to the target; what counts is
        // the filter's answer and the toolbar.
        const bool swallowed = keys.eventFilter(row.target, &press);
        EXPECT_EQ(swallowed, row.picked.has_value()) << row.name;
        EXPECT_EQ(toolbar->current(), row.picked.value_or(T::select)) << row.name;
    }
    // Delivered for real: the focused field gets the letter, and the toolbar keeps its tool.
    toolbar->setCurrent(T::select);
    typingText = false;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), QStringLiteral("b"));
    EXPECT_EQ(toolbar->current(), T::select);
    plain->setFocus();
    // The test installs no filter itself, so M reaches the toolbar here because ToolKeys has put
    // itself in the path of the events.
    QTest::keyClick(plain, Qt::Key_M);
    EXPECT_EQ(toolbar->current(), T::marker);
}

// Clicks the same tool twice: both clicks count as picks and both emit the signal, even though the
// second leaves the selection as it was.
TEST(CaptureEditorToolsTest, ButtonsPickAndCountEveryClick) {
    CaptureEditorToolbar toolbar(true);
    QSignalSpy picked(&toolbar, &CaptureEditorToolbar::picked);
    EditorToolButton* arrow = toolbar.button(T::arrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->toolTip(), editortools::toolTip(T::arrow));
    EXPECT_EQ(arrow->accessibleName(), QStringLiteral("Arrow"));
    EXPECT_EQ(arrow->size(), QSize(48, 47));
    arrow->click();
    arrow->click();
    EXPECT_EQ(arrow->picks(), 2);
    EXPECT_EQ(picked.count(), 2);
    EXPECT_TRUE(arrow->selected());
    EXPECT_FALSE(toolbar.button(T::select)->selected());
    // The same button built with false has the smaller size, 34 × 34 against 48 × 47 in the
    // toolbar above.
    EXPECT_EQ(EditorToolButton(T::pen, false, {}).size(), QSize(34, 34));
    toolbar.setCurrent(T::highlight);
    toolbar.resize(toolbar.sizeHint());
    // The toolbar is not shown, so no real pointer can enter a button. The event is made by hand
    // and sent straight to it, and the hover is then also in the shot.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(toolbar.button(T::blur), &enter);
    EXPECT_TRUE(toolbar.button(T::blur)->hovering());
    testing::writeShot(toolbar, QStringLiteral("capture-editor-tools"));
}

// The selection's plate springs from the old tool to the new one, and is there at once when the
// desktop asks to reduce motion.
TEST(CaptureEditorToolsTest, TheSelectionSlidesToThePickedToolUnlessMotionIsReduced) {
    CaptureEditorToolbar toolbar(true);
    toolbar.resize(toolbar.sizeHint());
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    // The plate covers the button except for its lowest 2 pixels: a button 47 high gets a plate 45
    // high. It is worked out at each call, so it follows the button's geometry.
    const auto plate = [&toolbar](T tool) { return QRectF(toolbar.button(tool)->geometry()).adjusted(0, 0, 0, -2); };
    EXPECT_EQ(toolbar.highlight(), plate(T::select));
    toolbar.setCurrent(T::crop);
    // Read right after the pick, before the event loop has run, so the plate must still be to the
    // left of its goal.
    EXPECT_LT(toolbar.highlight().x(), plate(T::crop).x()) << "slid, not jumped";
    EXPECT_TRUE(testing::waitUntil([&] { return toolbar.highlight() == plate(T::crop); }, 3000))
        << "the plate settles on the picked tool";
    // The current appearance is copied, changed in one value and set again, which keeps the
    // others. From then on the plate has to be on the new tool without a wait.
    platform::AppearanceState still = KitEnvironment::appearance(&toolbar);
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&toolbar, still);
    toolbar.setCurrent(T::arrow);
    EXPECT_EQ(toolbar.highlight(), plate(T::arrow));
}

} // namespace
} // namespace talvorn

#include "TALVORN/capture/editor/CaptureToolOptions.h"
#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitStepper.h"

#include <QSlider>

namespace talvorn {
namespace {

// Drives each kind of option control and checks the value its callback hands back. The steps go
// with the range: 10 to 80 and -100 to 100 move by 5, 1 to 10 moves by 1. A neutral value of 0
// exists for the range that runs through zero, and none for 10 to 80.
TEST(CaptureToolOptionsTest, ValueRowsPickersPalettesCropAndSteps) {
    EXPECT_EQ(ToolValueRow::stepFor(10, 80), 5);
    EXPECT_FALSE(ToolValueRow::neutralFor(10, 80));
    EXPECT_EQ(ToolValueRow::stepFor(-100, 100), 5);
    EXPECT_EQ(ToolValueRow::neutralFor(-100, 100), 0.0);
    EXPECT_EQ(ToolValueRow::stepFor(1, 10), 1);

    // Declared before the controls, because their callbacks hold references to it.
    CaptureEditorStyle style;
    ToolValueRow strength(QStringLiteral("Strength"), style.highlightStrength, 10, 80,
                          [](double v) { return QString::number(v) + QStringLiteral(" %"); },
                          [&style](double v) { style.highlightStrength = v; });
    // A drag lands on slider positions, one per step.
    strength.slider()->slider()->setValue(strength.slider()->positionOf(52));
    // 52 lies between two steps, 10 + 8 × 5 = 50 and 10 + 9 × 5 = 55. It goes to the nearer one,
    // and the callback receives 50, not the 52 asked for.
    EXPECT_EQ(style.highlightStrength, 50) << "steps of 5";
    EXPECT_EQ(strength.valueText(), QStringLiteral("50 %"));

    auto* shape = ToolOptionPicker::make<ScreenshotShapeKind>(
        QStringLiteral("Shape"),
        {{"Square", ScreenshotShapeKind::rectangle}, {"Rounded", ScreenshotShapeKind::rounded}, {"Oval", ScreenshotShapeKind::oval}},
        style.boxShape, [&style](ScreenshotShapeKind k) { style.boxShape = k; });
    // The picker is made without a parent that would delete it, so the test takes ownership.
    std::unique_ptr<ToolOptionPicker> owner(shape);
    // The style's default box shape is the rounded one, second in the list above, hence index 1.
    EXPECT_EQ(shape->control()->currentIndex(), 1);
    shape->control()->setCurrentIndex(2);
    EXPECT_EQ(style.boxShape, ScreenshotShapeKind::oval);

    const auto& palette = CaptureEditorStyle::mainPalette();
    ToolInkPalette inks(palette, style.ink, true, [&style](const ScreenshotInk& ink) { style.ink = ink; });
    EXPECT_TRUE(inks.swatches()[0]->isChecked());
    EXPECT_FALSE(inks.customWell()->isChecked());
    // A free colour takes the mark away from the palette: all swatches are unchecked and the well
    // is checked. Clicking a swatch turns this round, so one mark shows in either case.
    inks.pickCustom(QColor(10, 200, 30));
    EXPECT_EQ(style.ink.name, QStringLiteral("Custom"));
    for (auto* swatch : inks.swatches())
        EXPECT_FALSE(swatch->isChecked());
    EXPECT_TRUE(inks.customWell()->isChecked());
    inks.swatches()[0]->click();
    EXPECT_EQ(style.ink, palette[0]);
    EXPECT_FALSE(inks.customWell()->isChecked());
    // The colour parts stay those of the first swatch and the name alone changes, which is enough
    // for the swatch to stop matching.
    ScreenshotInk renamedRed = palette[0];
    renamedRed.name = QStringLiteral("Crimson");
    inks.setInk(renamedRed);
    EXPECT_FALSE(inks.swatches()[0]->isChecked()) << "the name counts";
    EXPECT_TRUE(ToolInkPalette::isLight(palette[12]));  // White
    EXPECT_TRUE(ToolInkPalette::isLight(palette[2]));   // Yellow
    EXPECT_FALSE(ToolInkPalette::isLight(palette[5]));  // Blue

    ToolCropGrid crop(style.cropShape, [&style](qint64 row) { style.cropShape = row; });
    // Asserted rather than expected, since the lines below index as far as 5.
    ASSERT_EQ(crop.buttons().size(), 6);
    EXPECT_EQ(crop.buttons()[5]->text(), QStringLiteral("9:16"));
    // The style keeps the row's number and not its ratio, so the order of the buttons is part of
    // what is stored.
    crop.buttons()[3]->click();
    EXPECT_EQ(style.cropShape, 3);
    EXPECT_TRUE(crop.buttons()[3]->isChecked());
    EXPECT_FALSE(crop.buttons()[0]->isChecked());

    int next = 1;
    ToolStepCounter steps(next, [&next](int n) { next = n; });
    // At 1 there is nothing to restart, so the button is off; it comes on with 2 and goes off
    // again once a restart has brought the counter back.
    EXPECT_FALSE(steps.restart()->isEnabled());
    steps.stepper()->setValue(2);
    EXPECT_EQ(next, 2);
    EXPECT_TRUE(steps.restart()->isEnabled());
    // 150 is held to the upper limit of 99, and the callback is given the held value.
    steps.stepper()->setValue(150);
    EXPECT_EQ(next, 99);
    steps.restart()->click();
    EXPECT_EQ(next, 1);
    EXPECT_FALSE(steps.restart()->isEnabled());
}

} // namespace
} // namespace talvorn
