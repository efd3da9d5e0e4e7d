/*
 * Builds real list rows, lists and round symbol buttons and reads back their geometry, state and
 * accessible names. A row gets its trailing content from a callback that receives the hover flag,
 * so the tests drive hovering by hand with setHovering and look at what the row then holds. Two
 * helpers supply a picture and a callback that counts its calls. The last test passes a filled
 * list to the shared screenshot helper for both appearances.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Row.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;

namespace {

// Twice as wide as it is high, so a square leading widget shows that the row sets the size and not
// the picture.
QPixmap picture() {
    QPixmap pixmap(80, 40);
    pixmap.fill(QColor(60, 140, 220));
    return pixmap;
}

// The callback keeps a reference to the caller's counter, so that counter has to outlive each row
// that may still call it. A null result stands for a row without trailing content.
V3Row::Trailing actionsOnHover(int& builds) {
    return [&builds](bool hovering) -> QWidget* {
        ++builds;
        if (!hovering)
            return nullptr;
        return new V3IconButton("xmark", "Remove", V3Palette::red());
    };
}

} // namespace

TEST(V3RowTest, AnImageWinsOverASymbolAndNeitherLeavesTheTitleAtThePadding) {
    // Symbol and picture are both given here, and the picture has to win, with its own 44-point
    // size instead of the symbol's 34.
    V3Row both("Session", QString("Until 18:00"), QString("moon.zzz"), V3Palette::accent(), picture(), {});
    EXPECT_EQ(both.leading(), V3Row::Leading::image);
    EXPECT_EQ(both.leadingWidget()->size(), QSize(44, 44));

    V3Row symbol("Session", std::nullopt, QString("moon.zzz"), V3Palette::accent(), std::nullopt, {});
    EXPECT_EQ(symbol.leading(), V3Row::Leading::symbol);
    EXPECT_EQ(symbol.leadingWidget()->size(), QSize(34, 34));

    V3Row bare("Session", std::nullopt, std::nullopt, V3Palette::accent(), std::nullopt, {});
    bare.resize(400, bare.sizeHint().height());
    bare.show();
    EXPECT_EQ(bare.leading(), V3Row::Leading::none);
    // With nothing leading, the title starts right at the 12-point padding, with no gap kept for
    // an icon.
    EXPECT_EQ(bare.titleText()->mapTo(&bare, QPoint(0, 0)).x(), 12);
    EXPECT_EQ(bare.subtitleText(), nullptr);
}

TEST(V3RowTest, LongTextsAreCutToOneLineAndKeepTheirDistanceFromTheTrailingContent) {
    // Ten times 18 characters, far more than one line of a 360-point row can hold.
    const QString longTitle = QString("A very long title ").repeated(10);
    V3Row row(longTitle, longTitle, std::nullopt, V3Palette::accent(), std::nullopt,
              [](bool) { return new V3IconButton("gearshape", "Settings", V3Palette::accent()); });
    row.resize(360, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.titleText()->visibleLines().size(), 1);
    EXPECT_TRUE(row.titleText()->isTruncated());
    EXPECT_TRUE(row.subtitleText()->isTruncated());
    // Mapped into the row's coordinates, because the title's own position is relative to its
    // parent.
    const int textsEnd = row.titleText()->mapTo(&row, QPoint(row.titleText()->width(), 0)).x();
    const int trailingStart = row.trailingWidget()->geometry().left();
    EXPECT_GE(trailingStart - textsEnd, 32); // 12 + at least 8 + 12
}

TEST(V3RowTest, TrailingContentFollowsTheHoverState) {
    int builds = 0;
    V3Row row("Task", QString("Running"), QString("terminal"), V3Palette::green(), std::nullopt,
              actionsOnHover(builds));
    row.show();
    EXPECT_EQ(row.trailingWidget(), nullptr);
    row.setHovering(true);
    ASSERT_NE(row.trailingWidget(), nullptr);
    EXPECT_EQ(row.trailingWidget()->accessibleName(), "Task, Remove");
    row.setHovering(false);
    EXPECT_EQ(row.trailingWidget(), nullptr);
    // Two builds come from the two hover changes; the third is the one for the resting state, made
    // before any hover.
    EXPECT_EQ(builds, 3);
}

// Every row of a list has the same button; a reader hears which row's it is, on each build of it.
TEST(V3RowTest, ARowsButtonIsNamedWithTheRowUnlessItHasANameOfItsOwn) {
    // These callbacks ignore the hover flag and return a new button on each call, so the name has
    // to be given again after each build.
    const struct {
        const char* what;
        V3Row::Trailing trailing;
        QString name;
    } cases[] = {
        {"a button alone", [](bool) -> QWidget* { return new QPushButton("Open"); }, "Tidy Downloads, Open"},
        {"a kit button in a group, named by its title",
         [](bool) -> QWidget* {
             // The button is a child of the returned widget here, so naming only the returned
             // widget would miss it.
             auto* group = new QWidget;
             auto* layout = new QHBoxLayout(group);
             layout->addWidget(new KitBorderedButton("Start…"));
             return group;
         },
         "Tidy Downloads, Start…"},
        {"a symbol's button, named by its tip", [](bool) -> QWidget* { return new V3IconButton("xmark", "Remove", V3Palette::red()); },
         "Tidy Downloads, Remove"},
        {"a button named by its maker",
         [](bool) -> QWidget* {
             // A name set by the maker must come through unchanged, without the row's title in
             // front.
             auto* restore = new KitBorderedButton("Restore");
             restore->setAccessibleName("Restore workspace Morning");
             return restore;
         },
         "Restore workspace Morning"},
    };
    for (const auto& c : cases) {
        V3Row row("Tidy Downloads", QString("From Downloads"), QString("folder"), V3Palette::accent(), std::nullopt, c.trailing);
        for (const bool hovering : {false, true}) {
            row.setHovering(hovering);
            QWidget* trailing = row.trailingWidget();
            ASSERT_NE(trailing, nullptr) << c.what;
            // The cast succeeds when the trailing widget is the button itself; for a group it
            // yields null and the children are searched.
            auto* button = qobject_cast<QAbstractButton*>(trailing);
            if (!button)
                button = trailing->findChild<QAbstractButton*>();
            ASSERT_NE(button, nullptr) << c.what;
            // Asks the accessibility interface, as a screen reader does. It falls back to the
            // button's text when no accessible name is set, so a missing name shows up as a bare
            // "Open".
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(read, nullptr) << c.what;
            EXPECT_EQ(read->text(QAccessible::Name), c.name) << c.what << (hovering ? ", hovered" : "");
        }
    }
}

TEST(V3ListTest, RowsStackTwoPointsApartInsideSixPointsOfPadding) {
    auto* list = new V3List;
    auto* first = new V3Row("One", std::nullopt, QString("doc"), V3Palette::blue(), std::nullopt, {});
    auto* second = new V3Row("Two", std::nullopt, QString("folder"), V3Palette::orange(), std::nullopt, {});
    list->addRow(first);
    list->addRow(second);
    auto host = talvorn::testing::shotHost(list, 420);
    host->show();
    EXPECT_EQ(first->geometry().topLeft(), QPoint(6, 6));
    // QRect::bottom() is top plus height minus 1, so the extra 1 turns the difference into the
    // real gap: a row from 6 to 49 and the next at 52 are 2 apart.
    EXPECT_EQ(second->geometry().top() - first->geometry().bottom() - 1, 2);
    // The 2 is the single gap between the rows, and the 12 is the six points of padding above and
    // below them.
    EXPECT_EQ(list->height(), first->height() + second->height() + 2 + 12);
}

TEST(V3IconButtonTest, TheCircleIsTheHitAreaAndHelpNamesIt) {
    V3IconButton button("trash", "Remove Item", V3Palette::red());
    button.show();
    EXPECT_EQ(button.size(), QSize(30, 30));
    EXPECT_EQ(button.toolTip(), "Remove Item");
    EXPECT_EQ(button.accessibleName(), "Remove Item");
    QSignalSpy clicked(&button, &V3IconButton::clicked);
    // The centre of the 30-point button. The next click, at (1, 1), is 14 points off on both axes,
    // about 19.8 from the centre and so beyond the radius of 15, though still inside the widget's
    // square.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(clicked.count(), 1);
}

TEST(V3ListTest, ListsInBothAppearances) {
    auto* list = new V3List;
    int builds = 0;
    auto* hovered = new V3Row("Keep awake while exporting", QString("Until the export finishes"),
                              QString("moon.zzz"), V3Palette::accent(), std::nullopt, actionsOnHover(builds));
    list->addRow(hovered);
    list->addRow(new V3Row("Backup.zip", QString("12 MB"), std::nullopt, V3Palette::accent(), picture(), {}));
    list->addRow(new V3Row("Plain row", std::nullopt, std::nullopt, V3Palette::accent(), std::nullopt, {}));
    auto host = talvorn::testing::shotHost(list, 460);
    // Set before the shots, so that they include the remove button, which exists only while the
    // row is hovered.
    hovered->setHovering(true);
    talvorn::testing::shootBothAppearances(*host, "list");
    EXPECT_NE(hovered->trailingWidget(), nullptr);
    EXPECT_EQ(list->radius(), 18);
}
