#include "TALVORN/kit/KitMessageBoxTitle.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace talvorn;

namespace {

// The width Qt gives a box with this title and text, once shown.
int shownWidth(QMessageBox& box) {
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    return box.width();
}

TEST(KitMessageBoxTitleTest, AMessageBoxShowsItsWholeTitleOrAShortenedOneAndIsNeverWiderThanTheScreen) {
    const int screen = QApplication::primaryScreen()->availableGeometry().width();
    struct Row {
        const char* name;
        QString title;
        QString text;
    };
    const std::vector<Row> rows{
        {"a short question under a longer title", QStringLiteral("Delete the saved text “Weekly report”?"),
         QStringLiteral("It can't be undone.")},
        {"a title as short as its text", QStringLiteral("Import 1 saved text?"), QStringLiteral("Import 1 saved text?")},
        {"a title wider than the screen", QString(400, QLatin1Char('W')), QStringLiteral("Go on?")},
        {"a text wider than its title", QStringLiteral("Quit?"),
         QStringLiteral("Two saves are still being written and will be kept aside for the next start.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QMessageBox natural(QMessageBox::Warning, row.title, row.text, QMessageBox::Cancel);
        const int qtWidth = shownWidth(natural);
        const auto fitted = std::make_unique<KitMessageBoxTitle>(*qApp);
        QMessageBox box(QMessageBox::Warning, row.title, row.text, QMessageBox::Cancel);
        box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        const int width = shownWidth(box);
        // Whatever the screen, the frame shows the whole of the title the box carries: the one given
        // when it fits the widest box Qt lays out there, else that one shortened in its middle.
        const QString shown = box.windowTitle();
        EXPECT_GE(width, KitMessageBoxTitle::widthFor(shown, box.font())) << shown.toStdString();
        if (KitMessageBoxTitle::widthFor(row.title, box.font()) <= KitMessageBoxTitle::widestBox(screen)) {
            EXPECT_EQ(shown, row.title);
        } else {
            EXPECT_TRUE(shown.startsWith(u'W') && shown.endsWith(u'W') && shown.contains(u'…')) << shown.toStdString();
        }
        EXPECT_GE(width, qtWidth) << "the box was made narrower than Qt made it";
        EXPECT_LE(width, qMax(qtWidth, screen)) << "the box was made wider than the screen";
        talvorn::testing::writeShot(box, QStringLiteral("message-box-title-%1").arg(&row - rows.data()));
    }
}

// Qt lays a box out no wider than 1000 px on a screen wider than 1024, and as wide as a smaller one.
TEST(KitMessageBoxTitleTest, TheWidestBoxFollowsQtsLimit) {
    const std::pair<int, int> cases[] = {{640, 640}, {1024, 1024}, {1280, 800}, {1600, 1000}, {1920, 1000}, {3840, 1000}};
    for (const auto& [screen, widest] : cases)
        EXPECT_EQ(KitMessageBoxTitle::widestBox(screen), widest) << screen;
}

// A title shortened for one show is measured from the whole one at the next, on whatever screen.
TEST(KitMessageBoxTitleTest, AShortenedTitleIsTakenWholeAgainAtTheNextShow) {
    const KitMessageBoxTitle fitted(*qApp);
    const QString whole = QString(400, QLatin1Char('W')) + QStringLiteral(" end?");
    QMessageBox box(QMessageBox::Question, whole, QStringLiteral("Sure?"), QMessageBox::Cancel);
    shownWidth(box);
    const QString first = box.windowTitle();
    EXPECT_NE(first, whole);
    EXPECT_TRUE(first.endsWith(QStringLiteral(" end?"))) << first.toStdString();
    box.hide();
    shownWidth(box);
    EXPECT_EQ(box.windowTitle(), first);
    box.hide();
    box.setWindowTitle(QStringLiteral("Delete?"));
    shownWidth(box);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Delete?"));
}

TEST(KitMessageBoxTitleTest, ATitleChangedBeforeTheBoxIsShownAgainIsMeasuredAgain) {
    const KitMessageBoxTitle fitted(*qApp);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete?"), QStringLiteral("Sure?"), QMessageBox::Cancel);
    shownWidth(box);
    box.hide();
    const QString longer = QStringLiteral("Delete the collection “Work” and its 12 saved texts?");
    box.setWindowTitle(longer);
    EXPECT_GE(shownWidth(box), KitMessageBoxTitle::widthFor(longer, box.font()));
}

// A box reused with new words is laid out again by Qt, which drops the grid the width was kept in.
TEST(KitMessageBoxTitleTest, ABoxLaidOutAgainBetweenShowsStillFitsItsTitle) {
    const KitMessageBoxTitle fitted(*qApp);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete?"), QStringLiteral("Sure?"), QMessageBox::Cancel);
    struct Row {
        const char* name;
        std::function<void()> change;
        QString title;
    };
    const std::vector<Row> rows{
        {"informative text added", [&] { box.setInformativeText(QStringLiteral("It can't be undone.")); },
         QStringLiteral("Delete the saved text “Weekly report”?")},
        {"icon changed", [&] { box.setIcon(QMessageBox::Warning); }, QStringLiteral("Delete the collection “Work”?")},
        {"details added", [&] { box.setDetailedText(QStringLiteral("12 saved texts")); },
         QStringLiteral("Delete the collection “Work” and its texts?")},
    };
    shownWidth(box);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        box.hide();
        row.change();
        box.setWindowTitle(row.title);
        EXPECT_GE(shownWidth(box), KitMessageBoxTitle::widthFor(row.title, box.font()));
    }
}

} // namespace
