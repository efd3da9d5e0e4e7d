/*
 * Checks the list of excluded applications: how its rows are ordered and named, which running
 * applications its menu offers, and what a chosen file does to the set. Each test builds a rig
 * whose callbacks stand in for the application. A change made in the view goes out through the
 * update callback, is recorded, and is handed back with setExcluded, so later checks see the view
 * as it is after a full round trip.
 */
#include "TALVORN/windows/inventory/ApplicationExclusionsView.h"

#include "TALVORN/kit/KitText.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

using namespace talvorn;

namespace {

SwitcherApplication app(qint32 pid, const char* name, const char* id) {
    return {pid, QString::fromUtf8(name), QString::fromUtf8(id), false, std::nullopt};
}

// The fields the callbacks read come before the view, since members are built in declaration order
// and the view may call back while it is being built.
struct ExclusionsRig {
    // "Editor 10" and "editor 2" differ in case and number, Terminal has no identifier, and two
    // Browser instances share one.
    QList<SwitcherApplication> running{app(1, "Editor 10", "org.example.Editor10"),
                                       app(2, "editor 2", "org.example.Editor2"), app(3, "Terminal", ""),
                                       app(4, "Browser", "org.example.Browser"),
                                       app(5, "Browser", "org.example.Browser")};
    QList<QSet<QString>> updates;
    std::optional<QString> chosen;
    ApplicationExclusionsView view{{"zeta.App", "org.example.Browser", "alpha.NotRunning"},
                                   [this](const QSet<QString>& set) {
                                       updates.append(set);
                                       view.setExcluded(set);
                                   },
                                   [this] { return running; },
                                   [this] {
                                       return chosen;
                                   }};
};

} // namespace

TEST(ApplicationExclusionsViewTest, RowsAreOrderedByIdentifierAndNamedByTheRunningApplication) {
    ExclusionsRig rig;
    EXPECT_EQ(rig.view.rowIdentifiers(),
              (QStringList{"alpha.NotRunning", "org.example.Browser", "zeta.App"}));
    EXPECT_EQ(rig.view.displayName("org.example.Browser"), "Browser");
    EXPECT_EQ(rig.view.displayName("alpha.NotRunning"), "alpha.NotRunning");
    rig.view.include("zeta.App");
    ASSERT_EQ(rig.updates.size(), 1);
    EXPECT_EQ(rig.updates[0], (QSet<QString>{"org.example.Browser", "alpha.NotRunning"}));
    rig.view.resize(420, rig.view.sizeHint().height());
    rig.view.show();
    talvorn::testing::writeShot(rig.view, "windows-exclusions-picker");
}

TEST(ApplicationExclusionsViewTest, TheMenuListsRunningApplicationsByNameWithNumbersByValue) {
    ExclusionsRig rig;
    rig.view.setExcluded({});
    QStringList names;
    for (QAction* action : rig.view.excludeMenu()->actions())
        names << action->text();
    EXPECT_EQ(names, (QStringList{"Browser", "Browser", "editor 2", "Editor 10"}))
        << "no entry without an identifier; one per running instance";
    // One identifier covers both Browser instances, so the four entries drop to two.
    rig.view.setExcluded({"org.example.Browser"});
    EXPECT_EQ(rig.view.excludeMenu()->actions().size(), 2);
    rig.view.exclude(rig.view.eligible().first());
    EXPECT_TRUE(rig.updates.last().contains("org.example.Editor2"));
    // The view is not told when this list changes; refreshApplications makes it ask the callback
    // again.
    rig.running.clear();
    rig.view.refreshApplications();
    EXPECT_TRUE(rig.view.excludeMenu()->actions().isEmpty());
}

TEST(ApplicationExclusionsViewTest, ChoosingADesktopEntryExcludesItsIdAndAnythingElseSaysSo) {
    ExclusionsRig rig;
    const QString folder = talvorn::testing::temporaryFolder();
    QFile entry(folder + "/org.example.Notes.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    entry.close();
    QFile other(folder + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("hello");
    other.close();

    // A file that yields no identifier shows the error and must not send an update.
    rig.chosen = folder + "/notes.txt";
    rig.view.chooseApplication();
    EXPECT_EQ(rig.view.error(), "This application has no bundle identifier.");
    EXPECT_FALSE(rig.view.errorText()->isHidden());
    EXPECT_TRUE(rig.updates.isEmpty());

    // The identifier is the file name without .desktop, not the Name entry inside. A successful
    // choice also clears the error left by the text file.
    rig.chosen = folder + "/org.example.Notes.desktop";
    rig.view.chooseApplication();
    ASSERT_EQ(rig.updates.size(), 1);
    EXPECT_TRUE(rig.updates[0].contains("org.example.Notes"));
    EXPECT_EQ(rig.view.error(), std::nullopt);
    // Choosing the same entry again still sends an update, which is why updates[1] exists.
    rig.view.chooseApplication();
    EXPECT_EQ(rig.updates[1], rig.updates[0]) << "an identifier already excluded leaves the set as it is";
}
