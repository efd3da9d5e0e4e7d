/*
 * Exercises V3SheetFrame, a sheet that shows either a single Done button or a cancel and primary
 * pair, together with the KitScreenFit sizing it relies on. Most tests build a frame around simple
 * content, send real key or mouse events and count which callbacks ran. Others check how content
 * is wrapped, how the host window and the screen limit the size, and that one frame can be drawn
 * in both appearances. Callbacks hold references to local counters, so the counters are declared
 * before the frame and outlive it.
 */
#include "TALVORN/kit/V3SheetFrame.h"

#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3SheetHeading.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QLayout>

using namespace talvorn;

namespace {

// Returns a widget without a parent. The V3SheetFrame that receives it places it in its own widget
// tree, so Qt deletes it along with the frame.
QWidget* body() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // The frame adds its own padding around content that it scrolls, so margins here would add to
    // it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(V3SheetHeading::make("Details"));
    layout->addWidget(new KitText("Sheet content goes here.", V3Palette::body(), KitSystemColors::label()));
    return content;
}

struct Presses {
    int done = 0;
    int cancel = 0;
    int run = 0;
};

// An empty title leaves the frame's own heading in place, while a given one replaces it. The
// enabled flag concerns the primary button only; cancel stays usable. The lambdas keep a reference
// to presses, which must therefore outlive the returned actions.
V3SheetActions actions(Presses& presses, std::optional<QString> title, bool enabled) {
    return {std::move(title), "Save", enabled, [&presses] { ++presses.cancel; },
            [&presses] {
                ++presses.run;
            }};
}

} // namespace

// A sheet with only Done is left by Escape as by Done, as every desktop's dialogs are.
TEST(V3SheetFrameTest, WithoutActionsReturnAndEscapeBothPressDone) {
    Presses presses;
    // The second argument says whether the content scrolls itself, and the empty actions are what
    // give the sheet its single Done button.
    V3SheetFrame frame(
        "Rules", false, std::nullopt, [&] { ++presses.done; }, body());
    frame.show();
    EXPECT_EQ(frame.headingText(), "Rules");
    ASSERT_NE(frame.doneButton(), nullptr);
    EXPECT_EQ(frame.doneButton()->text(), "Done");
    EXPECT_EQ(frame.cancelButton(), nullptr);
    QTest::keyClick(&frame, Qt::Key_Return);
    EXPECT_EQ(presses.done, 1);
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_EQ(presses.done, 2);
}

TEST(V3SheetFrameTest, WithActionsEscapeCancelsAndReturnRunsThePrimary) {
    Presses presses;
    V3SheetFrame frame(
        "Rules", false, actions(presses, std::nullopt, true), [&] { ++presses.done; }, body());
    frame.show();
    EXPECT_EQ(frame.headingText(), "Rules");
    EXPECT_EQ(frame.doneButton(), nullptr);
    EXPECT_EQ(frame.cancelButton()->text(), "Cancel");
    EXPECT_EQ(frame.primaryButton()->text(), "Save");
    // The cancel callback only counts, so the same frame is still there to answer Return on the
    // next line.
    QTest::keyClick(&frame, Qt::Key_Escape);
    QTest::keyClick(&frame, Qt::Key_Return);
    EXPECT_EQ(presses.cancel, 1);
    EXPECT_EQ(presses.run, 1);
    EXPECT_EQ(presses.done, 0);
}

// Return in a text field does the field's own action and never closes the sheet; off a field it still
// presses Done, and an action sheet's primary answers it from a field too, as a form's default button does.
TEST(V3SheetFrameTest, ReturnInAFieldDoesTheFieldsActionAndNeverPressesDone) {
    // The done and run numbers are the expected counts after one Return inside the field, before
    // the second Return that is sent off it.
    struct Case {
        const char* what;
        bool actionSheet;
        bool spinBox;
        int done;
        int run;
    };
    const Case cases[] = {
        {"a field of a sheet with only Done", false, false, 0, 0},
        {"a number field of a sheet with only Done", false, true, 0, 0},
        {"a field of a sheet with a primary button", true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Presses presses;
        int applied = 0;
        QWidget* content = body();
        QWidget* field = nullptr;
        if (c.spinBox) {
            // Nothing is connected to the spin box, so applied stays 0 in that row; what matters
            // there is that Done is not pressed.
            field = new QSpinBox;
        } else {
            auto* line = new QLineEdit;
            QObject::connect(line, &QLineEdit::returnPressed, [&applied] { ++applied; });
            field = line;
        }
        content->layout()->addWidget(field);
        V3SheetFrame frame(
            "Pages", false, c.actionSheet ? std::optional(actions(presses, std::nullopt, true)) : std::nullopt,
            [&] { ++presses.done; }, content);
        frame.show();
        // A widget gets keyboard focus only in an active window, and activation may arrive later
        // from the window system. The wait below lets events run until the field really has the
        // focus; otherwise Return would be tested in the wrong place.
        frame.activateWindow();
        field->setFocus();
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return QApplication::focusWidget() == field; }, 5000))
            << "the field to take the focus";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(applied, c.spinBox ? 0 : 1) << "the field's own action";
        EXPECT_EQ(presses.done, c.done);
        EXPECT_EQ(presses.run, c.run);
        frame.setFocus();
        QTest::keyClick(&frame, Qt::Key_Return);
        // The second Return must add exactly one press, to Done or to the primary depending on the
        // sheet. For the row with a primary button that is 0 + 1 before and 2 after.
        EXPECT_EQ(presses.done + presses.run, c.done + c.run + 1) << "off the field Return still answers";
    }
}

TEST(V3SheetFrameTest, ADisabledPrimaryIgnoresReturnWhileCancelStaysActive) {
    Presses presses;
    V3SheetFrame frame(
        "Rules", false, actions(presses, QString("New Rule"), false), [] {}, body());
    frame.show();
    EXPECT_EQ(frame.headingText(), "New Rule");
    EXPECT_FALSE(frame.primaryButton()->isEnabled());
    EXPECT_TRUE(frame.cancelButton()->isEnabled());
    QTest::keyClick(&frame, Qt::Key_Return);
    // A click is tried as well as the key, since the two reach the action by different routes and
    // the disabled state has to stop both.
    QTest::mouseClick(frame.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(presses.run, 0);

    // Replaces the actions of a frame already on screen, so the new enabled state has to reach the
    // existing sheet without building another.
    frame.setActions(actions(presses, QString("New Rule"), true));
    QTest::keyClick(&frame, Qt::Key_Return);
    EXPECT_EQ(presses.run, 1);
}

TEST(V3SheetFrameTest, ContentThatScrollsItselfIsNeitherWrappedNorPadded) {
    auto* list = new QWidget;
    V3SheetFrame frame(
        "List", true, std::nullopt, [] {}, list);
    frame.resize(700, 500);
    frame.show();
    EXPECT_EQ(frame.scrollView(), nullptr);
    // Being a direct child at the full 700 points shows that neither a scroll area nor padding was
    // put in between.
    EXPECT_EQ(list->parentWidget(), &frame);
    EXPECT_EQ(list->width(), 700);

    auto* padded = new QWidget;
    V3SheetFrame scrolling(
        "Form", false, std::nullopt, [] {}, padded);
    scrolling.resize(700, 500);
    scrolling.show();
    ASSERT_NE(scrolling.scrollView(), nullptr);
    // mapTo needs the scroll view to be an ancestor of the content, and the result is the
    // content's offset within it: 24 points from the left and from the top.
    EXPECT_EQ(padded->mapTo(scrolling.scrollView(), QPoint(0, 0)), QPoint(24, 24));
}

TEST(V3SheetFrameTest, TheHeightLimitFollowsTheMainWindow) {
    QWidget tall;
    tall.resize(1000, 900);
    QWidget short_;
    short_.resize(1000, 480);
    // The limit is 60 less than the window's height, 900 giving 840. For the short window that
    // would be 420, but 460, the sheet's minimum height, holds instead.
    EXPECT_EQ(V3SheetFrame::heightLimit(&tall), 840);
    EXPECT_EQ(V3SheetFrame::heightLimit(&short_), 460);
    EXPECT_EQ(V3SheetFrame::heightLimit(nullptr), 760); // no main window and no active one

    V3SheetFrame frame(
        "Rules", false, std::nullopt, [] {}, body());
    frame.setHostWindow(&tall);
    // Within the screen's available area, less room for a title bar and borders.
    const QRect area = KitScreenFit::availableArea(frame);
    const QSize room = KitScreenFit::room(area);
    EXPECT_LT(room.width(), area.width());
    EXPECT_LT(room.height(), area.height());
    // boundedTo takes the smaller width and the smaller height separately, so the test holds on
    // any screen: room of 900 by 600 would make the expected hint 780 by 600.
    EXPECT_EQ(frame.sizeHint(), QSize(780, 700).boundedTo(room));
    EXPECT_EQ(frame.maximumHeight(), std::min(840, room.height()));
    EXPECT_EQ(frame.minimumSizeHint(), QSize(640, 460).boundedTo(room));
}

TEST(KitScreenFitTest, AWindowLargerThanItsScreenIsCutToTheAvailableAreaAndItsMinimumGivesWay) {
    // Width and height are cut independently, as the second row shows: 780 fits into 960 and
    // stays, while 700 is cut to 540. The rectangle's position plays no part. An empty rectangle
    // means the screen is unknown and leaves the size alone, where cutting to it would leave
    // nothing.
    const struct {
        QSize wanted;
        QRect available;
        QSize fitted;
    } cases[] = {
        {{2200, 1440}, {0, 0, 1920, 1080}, {1920, 1080}}, // the main window at scale 2 on a 1080p screen
        {{780, 700}, {0, 0, 960, 540}, {780, 540}},       // a sheet at scale 2
        {{640, 460}, {0, 32, 1920, 1048}, {640, 460}},    // fits: untouched
        {{640, 460}, {}, {640, 460}},                     // no screen known
    };
    for (const auto& c : cases)
        EXPECT_EQ(KitScreenFit::fitted(c.wanted, c.available), c.fitted) << c.wanted.width();

    QWidget window;
    // Qt does not let a widget become smaller than its minimum size, so a minimum beyond the
    // screen would defeat the resize unless KitScreenFit::resize lowers it too.
    window.setMinimumSize(4000, 3000);
    KitScreenFit::resize(window, QSize(5000, 4000));
    const QRect area = KitScreenFit::availableArea(window);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_LE(window.width(), area.width());
    EXPECT_LE(window.height(), area.height());
    EXPECT_LE(window.minimumHeight(), area.height());
}

TEST(V3SheetFrameTest, SheetsInBothAppearances) {
    Presses presses;
    V3SheetFrame frame(
        "Keep Awake Rule", false, actions(presses, std::nullopt, true), [] {}, body());
    frame.resize(680, 460);
    KitEnvironment::setAppearance(&frame, talvorn::testing::darkAppearance());
    frame.show();
    QCoreApplication::processEvents(); // let the layouts settle, as the event loop would
    talvorn::testing::writeShot(frame, "kit-sheet-dark");
    // Switches the frame while it is shown, so the second picture also covers a change of
    // appearance on a live sheet.
    KitEnvironment::setAppearance(&frame, talvorn::testing::lightAppearance());
    talvorn::testing::writeShot(frame, "kit-sheet-light");
    EXPECT_TRUE(frame.primaryButton()->isVisible());
    // At 680 by 460 the short content must fit without a scroll bar. The static_cast is unchecked
    // and relies on scrollView returning a QAbstractScrollArea.
    EXPECT_FALSE(static_cast<QAbstractScrollArea*>(frame.scrollView())->verticalScrollBar()->isVisible());
    EXPECT_EQ(frame.headingText(), "Keep Awake Rule");
}
