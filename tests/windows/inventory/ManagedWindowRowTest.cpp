/*
 * Checks one window's row, with its label, control, spinner and menus, against a fake host that
 * holds plain state and logs requests as strings. A test sets the host's fields, builds a row on
 * it, then reads the row or triggers a menu action and looks in the log for what arrived. Changes
 * to the fields are silent except through setInProgress, which also signals the rows.
 */
#include "TALVORN/windows/inventory/ManagedWindowRow.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/inventory/ManagedWindowHost.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <gtest/gtest.h>

using namespace talvorn;
using A = WindowArrangement;
using Module = ManagedWindowRow::Module;

namespace {

// Log entries carry the action and its target, such as "leftHalf@42" or "activate@7", so one
// comparison checks both. Regions are logged by name alone.
class FakeHost final : public ManagedWindowHost {
public:
    std::optional<quint32> inProgress;
    QList<SavedWindowRegion> savedRegions;
    bool oneDisplay = false;
    bool previousFrame = false;
    QList<QString> calls;

    std::optional<quint32> windowActionInProgressID() const override { return inProgress; }
    QList<SavedWindowRegion> regions() const override { return savedRegions; }
    std::optional<QString> windowActionBlocker(A arrangement, const WindowSnapshot&) const override {
        // Only the two moves between displays are ever blocked; with any other arrangement the
        // answer is no blocker, even on one display.
        if (oneDisplay && (arrangement == A::previousDisplay || arrangement == A::nextDisplay))
            return QStringLiteral("Connect a second display to move windows between displays.");
        return std::nullopt;
    }
    bool hasPreviousFrame(const WindowSnapshot&) const override { return previousFrame; }
    void arrange(A arrangement, const WindowSnapshot& window) override {
        calls << rawValue(arrangement) + "@" + QString::number(window.windowID);
    }
    void applyRegion(const SavedWindowRegion& region, const WindowSnapshot&) override {
        calls << "region:" + region.name;
    }
    void activateWindow(const WindowSnapshot& window) override {
        calls << "activate@" + QString::number(window.windowID);
    }

    // The field is set before the signal goes out, because a row reacting to it reads the id back
    // from the host and would otherwise see the old one.
    void setInProgress(std::optional<quint32> id) {
        inProgress = id;
        Q_EMIT windowActionInProgressIDChanged();
    }
};

// The title is three spaces rather than empty, so a row has to look past whitespace to call the
// window untitled.
const WindowSnapshot window{42, "Files", "   ", 300, QRectF(0, 0, 400, 300)};
// First whether the module is on, then whether permission is given; the last test turns each off
// in turn.
const ManagedWindowRow::ModuleAccess granted{true, true};

// Searches depth first and returns the first match, testing an entry's own text before its
// submenu. It gives null when nothing matches, so a caller that uses the result directly relies on
// the entry being there.
QAction* find(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = find(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// Counts entries that carry data, at every depth. A submenu's own entry adds only what is inside
// it, and entries without data, such as separators, add nothing.
int countArrangements(QMenu* menu) {
    int count = 0;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            count += countArrangements(action->menu());
        else if (!action->data().toString().isEmpty())
            ++count;
    }
    return count;
}

} // namespace

TEST(ManagedWindowRowTest, ABlankTitleReadsUntitledWindowEverywhere) {
    FakeHost host;
    ManagedWindowRow row(host, Module::windows, granted, window);
    EXPECT_EQ(row.titleText()->toolTip(), "Untitled window");
    ASSERT_NE(row.control(), nullptr);
    EXPECT_EQ(row.control()->accessibleName(), "Arrange Files, Untitled window");
    EXPECT_EQ(row.control()->toolTip(), "Arrange Untitled window");
    EXPECT_EQ(row.progressLabel(), "Arranging Untitled window");
    row.resize(420, row.sizeHint().height());
    row.show();
    talvorn::testing::writeShot(row, "windows-managed-window-row");
}

TEST(ManagedWindowRowTest, TheMenuHoldsSeventyNineArrangementsThenRegionsThenRestore) {
    FakeHost host;
    host.oneDisplay = true;
    ManagedWindowRow row(host, Module::windows, granted, window);
    QMenu* menu = row.arrangementMenu();
    EXPECT_EQ(countArrangements(menu), 79);
    EXPECT_EQ(find(menu, "Custom Regions"), nullptr);
    EXPECT_FALSE(find(menu, "Move to Next Display")->isEnabled());
    EXPECT_TRUE(find(menu, "Left Half")->isEnabled());
    EXPECT_FALSE(find(menu, "Restore Previous Frame")->isEnabled());
    find(menu, "Left Half")->trigger();
    EXPECT_EQ(host.calls, QList<QString>{"leftHalf@42"});

    host.savedRegions = {{QUuid::createUuid(), "Editor", std::nullopt, {0, 0, 0.5, 1}},
                         {QUuid::createUuid(), "Notes", std::nullopt, {0.5, 0, 0.5, 1}}};
    // The host's fields changed without a signal, so the menu is asked for again and must show the
    // regions and the enabled Restore from the current state.
    host.previousFrame = true;
    menu = row.arrangementMenu();
    QAction* regions = find(menu, "Custom Regions");
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->menu()->actions().size(), 2);
    EXPECT_EQ(regions->menu()->actions()[1]->text(), "Notes");
    EXPECT_EQ(menu->actions().last()->text(), "Restore Previous Frame");
    EXPECT_TRUE(menu->actions().last()->isEnabled());
    menu->actions().last()->trigger();
    EXPECT_EQ(host.calls.last(), "restore@42");
}

TEST(ManagedWindowRowTest, WhileAnActionRunsThisRowSpinsAndEveryOtherRowIsDisabled) {
    FakeHost host;
    ManagedWindowRow row(host, Module::windows, granted, window);
    ManagedWindowRow other(host, Module::switcher, granted, {7, "Mail", "Inbox", 301, QRectF()});
    // The id 42 belongs to the first row, which swaps its control for a spinner, so control() is
    // null there. The row for window 7 keeps its control but disabled, as is its context menu's
    // first entry.
    host.setInProgress(42);
    EXPECT_TRUE(row.showsSpinner());
    EXPECT_EQ(row.control(), nullptr);
    EXPECT_EQ(row.spinner()->accessibleName(), "Arranging Untitled window");
    ASSERT_NE(other.control(), nullptr);
    EXPECT_FALSE(other.control()->isEnabled());
    EXPECT_FALSE(other.contextMenu()->actions().first()->isEnabled());
    host.setInProgress(std::nullopt);
    EXPECT_TRUE(other.control()->isEnabled());
    // In the switcher module a click on the control activates the window, and the log holds just
    // that one call, since nothing was requested while the action ran.
    other.control()->click();
    EXPECT_EQ(host.calls, QList<QString>{"activate@7"});
}

TEST(ManagedWindowRowTest, AModuleOffOrWithoutPermissionShowsDisabledControlsAndOtherModulesNone) {
    FakeHost host;
    ManagedWindowRow off(host, Module::windows, {false, true}, window);
    ASSERT_NE(off.control(), nullptr);
    EXPECT_FALSE(off.control()->isEnabled());
    EXPECT_FALSE(off.contextMenu()->isEnabled());
    ManagedWindowRow denied(host, Module::switcher, {true, false}, window);
    EXPECT_FALSE(denied.control()->isEnabled());
    // A row of another module gets no control at all rather than a disabled one, and its context
    // menu is empty even with full access.
    ManagedWindowRow other(host, Module::other, granted, window);
    EXPECT_EQ(other.control(), nullptr);
    EXPECT_TRUE(other.contextMenu()->actions().isEmpty());
}
