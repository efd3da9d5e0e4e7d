/*
 * Drives the Drop Box window and its settings section through their buttons and signals, and
 * checks the result in the DropBoxController they share. The panel test is one long run: drops
 * fill the box, the same items are packed for dragging out, and the close button then asks about
 * them, so its steps depend on their order. The section test follows a switch from its signal to
 * the preferences and the stored bytes.
 */
#include "TALVORN/files/shelf/DropBoxPanel.h"
#include "TALVORN/files/shelf/DropBoxSection.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class DropBoxPanelTest : public ::testing::Test {
protected:
    // `defaults` and `clock` come before `box` because its initializer uses them; being declared
    // first, they are also destroyed after it.
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    DropBoxController box{DropBoxController::Dependencies{defaults, clock}};
};

TEST_F(DropBoxPanelTest, dropsBecomeItemsAndTheStackDragsThemAllOut) {
    DropBoxPanel panel(box);
    panel.present(QRectF(40, 40, 236, 292));
    // Showing the window must not activate it, and the flag below keeps it from taking the focus
    // later.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(panel.keepButton()->isEnabled());
    testing::writeShot(panel, QStringLiteral("drop-box-empty"));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")), QUrl(QStringLiteral("https://example.org/"))});
    // Addresses win over the text that comes with them; a drop of nothing adds nothing.
    files.setText(QStringLiteral("ignored"));
    EXPECT_TRUE(panel.drop(files));
    QMimeData text;
    text.setText(QStringLiteral("a note"));
    EXPECT_TRUE(panel.drop(text));
    EXPECT_FALSE(panel.drop(QMimeData()));
    ASSERT_EQ(box.items().size(), 3);
    EXPECT_EQ(DropBoxPanel::caption(box.items()), QStringLiteral("3 items"));
    EXPECT_TRUE(panel.keepButton()->isEnabled());
    testing::writeShot(panel, QStringLiteral("drop-box-items"));

    // dragData hands over a raw pointer, which the test takes ownership of. The file and the web
    // address come out as two urls, the note as text.
    std::unique_ptr<QMimeData> out(DropBoxPanel::dragData(box.items()));
    EXPECT_EQ(out->urls().size(), 2);
    EXPECT_EQ(out->text(), QStringLiteral("a note"));

    // No Shelf behind the box: the items stay and the box says so.
    panel.keepButton()->click();
    EXPECT_EQ(panel.status(), QStringLiteral("Turn on the Shelf to keep things there."));
    EXPECT_EQ(box.items().size(), 3);
    // ✕ with items left asks first: keeping them changes nothing; emptying lets them go and takes the
    // sentence about them along.
    panel.closeButton()->click();
    // The click returns while the question is still open, so the test can read it and press its
    // buttons.
    ASSERT_TRUE(panel.emptyQuestion());
    EXPECT_EQ(panel.emptyQuestion()->text(), QStringLiteral("3 items are still in the Drop Box."));
    testing::writeShot(*panel.emptyQuestion(), QStringLiteral("drop-box-empty-question"));
    // Finds a button by its visible text. If none matches, nothing is clicked and the checks after
    // the call fail.
    const auto press = [&panel](const QString& text) {
        for (QAbstractButton* button : panel.emptyQuestion()->buttons())
            if (button->text() == text)
                button->click();
    };
    press(QStringLiteral("Keep Them"));
    EXPECT_EQ(box.items().size(), 3);
    // The question goes away only once the event loop has run. Without this wait the next ✕ could
    // meet the old question instead of a new one.
    ASSERT_TRUE(testing::waitUntil([&panel] { return !panel.emptyQuestion(); }, 5000)) << "the question to close";
    panel.closeButton()->click();
    ASSERT_TRUE(panel.emptyQuestion());
    press(QStringLiteral("Empty"));
    EXPECT_TRUE(box.items().isEmpty());
    EXPECT_FALSE(box.isVisible());
    // This was the sentence about turning on the Shelf, set by the Keep button above.
    EXPECT_FALSE(box.message());
    // An empty box closes at once.
    box.toggle();
    ASSERT_TRUE(box.isVisible());
    panel.closeButton()->click();
    EXPECT_FALSE(panel.emptyQuestion());
    EXPECT_FALSE(box.isVisible());
}

TEST_F(DropBoxPanelTest, theSectionsSwitchesChangeOnePreferenceEachAndItsButtonShowsTheBox) {
    DropBoxSection section(box);
    section.resize(560, 420);
    section.show();
    EXPECT_FALSE(section.shakeRow()->isChecked());
    EXPECT_TRUE(section.emptyRow()->isChecked());
    // Emitting the signal stands in for the user's click and does not itself check the row. The
    // first preference follows this row, the third follows emptyRow.
    emit section.shakeRow()->toggled(true);
    EXPECT_EQ(box.preferences(), (DropBoxPreferences{true, false, true}));
    // The stored bytes are decoded again, so the change has to reach the defaults and not just the
    // controller's memory.
    EXPECT_EQ(DropBoxPreferences::decoded(defaults.data(DropBoxPreferences::key).value_or(QByteArray())), box.preferences());
    emit section.emptyRow()->toggled(false);
    EXPECT_EQ(box.preferences(), (DropBoxPreferences{true, false, false}));
    EXPECT_TRUE(section.shakeRow()->isChecked());

    EXPECT_EQ(section.showButton()->text(), QStringLiteral("Show Drop Box"));
    section.showButton()->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(section.showButton()->text(), QStringLiteral("Hide"));
    testing::writeShot(section, QStringLiteral("drop-box-section"));
}

} // namespace
} // namespace talvorn
