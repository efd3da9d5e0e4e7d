/*
 * Checks how data left behind by removed apps is found, grouped and moved to the Trash. Names of
 * files and folders are reduced to application ids, ids that match an installed app are dropped,
 * and the rest is grouped and shown by a section that acts on the controller. A separate path
 * watches a folder of desktop entries and reports removals. The fixture keeps the home and system
 * folders under a temporary folder, and the controller tests wait for the scan to end before they
 * select or move anything.
 */
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/LeftoverFinder.h"
#include "TALVORN/apps/leftovers/LeftoversSection.h"
#include "platform/files/TrashFreedesktop.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotifications.h"
#include <QLabel>
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;

TEST(LeftoverFinderTest, OnlyUnmistakableApplicationIdsAreTaken) {
    // Trailing endings such as .conf or .log.json are cut off before the id is judged, and an id
    // of two parts is too vague to take. Ids of the desktop itself (org.gtk, org.freedesktop,
    // ca.desrt.dconf) and TALVORN's own are refused as well.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {"com.example.editor", "com.example.editor"},
        {"com.example.editor.conf", "com.example.editor"},
        {"com.example.editor.log.json", "com.example.editor"},
        {"Google", std::nullopt},
        {"com.example", std::nullopt},
        {"A.b.c.d.e.f.g.h.i", std::nullopt},
        {"com..editor", std::nullopt},
        {"example.Org.editor", std::nullopt},
        {"c0m.Example.editor", std::nullopt},
        {"com.example.build12345a", std::nullopt},
        {"com.example.build123abcd", "com.example.build123abcd"},
        {"org.freedesktop.Tracker3", std::nullopt},
        {"org.gtk.Settings", std::nullopt},
        {"ca.desrt.dconf", std::nullopt},
        {"App.TALVORN.cache", std::nullopt},
        {"io.sentry.cache", std::nullopt},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(LeftoverFinder::bundleIdentifier(name), id) << name.toStdString();
    // The comparison leans towards installed: an id below an installed one, one above it, and a
    // sibling sharing its first two parts all count, the last even with other capitals. A wrong
    // yes merely hides some data, while a wrong no would offer a working app's data for removal.
    EXPECT_TRUE(LeftoverFinder::isStillInstalled("com.example.editor.helper", {"com.example.editor"}));
    EXPECT_TRUE(LeftoverFinder::isStillInstalled("com.example", {"com.example.editor"}));
    EXPECT_TRUE(LeftoverFinder::isStillInstalled("com.example.old", {"COM.Example.editor"}));
    EXPECT_FALSE(LeftoverFinder::isStillInstalled("com.other.editor", {"com.example.editor"}));
    // The generic last parts helper and app are passed over in favour of the part before them, and
    // a dash becomes a space.
    EXPECT_EQ(LeftoverFinder::displayName("com.example.photo-editor.helper"), "photo editor");
    EXPECT_EQ(LeftoverFinder::displayName("org.example.app"), "example");
}

class LeftoversFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const QString base = temporaryFolder();
        root = base + "/root";
        home.home = base + "/home";
        home.configHome = home.home + "/.config";
        home.dataHome = home.home + "/.local/share";
        home.cacheHome = home.home + "/.cache";
        home.stateHome = home.home + "/.local/state";
    }
    // A failed ASSERT_TRUE here leaves only this helper, not the test that called it. The file is
    // closed, and its content written out, when it goes out of scope.
    void write(const QString& path, const QByteArray& content = "x") {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Plays the system's / for the lookups of Flatpaks and snaps.
    QString root;
    LeftoverFinder::Home home;
};

TEST_F(LeftoversFixture, InstalledAppsDataIsNeverALeftoverAndNestedIdsMerge) {
    // Removed: settings, a cache and a nested component of the same app.
    write(home.configHome + "/org.example.Gone/settings.ini", QByteArray(5000, 's'));
    write(home.cacheHome + "/org.example.Gone.Helper/c", QByteArray(9000, 'c'));
    write(home.stateHome + "/org.example.Gone.log", "l");
    write(home.home + "/.var/app/org.other.Removed/data/x");
    // Installed: a Flatpak of the system (its container must stay), one of the user, a snap and an entry
    // shadowed by a hidden one, and the app the inventory knows.
    write(home.home + "/.var/app/org.acme.Paint/config/p");
    QDir().mkpath(root + "/var/lib/flatpak/app/org.acme.Paint");
    write(home.home + "/.var/app/org.user.Chat/c");
    QDir().mkpath(home.dataHome + "/flatpak/app/org.user.Chat");
    write(home.configHome + "/io.snapcraft.notes/n");
    QDir().mkpath(root + "/snap/io.snapcraft.notes");
    write(home.configHome + "/net.hidden.Reader/r");
    // Hidden=true marks an entry as deleted for the desktop, yet its id still has to count as
    // installed.
    write(root + "/usr/share/applications/net.hidden.Reader.desktop", "[Desktop Entry]\nHidden=true\n");
    write(home.dataHome + "/com.known.Editor/e");
    // A link is never followed or listed.
    QDir().mkpath(home.cacheHome);
    ASSERT_EQ(::symlink("/etc", QFile::encodeName(home.cacheHome + "/com.linked.App").constData()), 0);

    // find relies on the set it is given, so what protects an app's data has to be gathered here:
    // the inventory's ids, Flatpaks of the system and the user, snaps and desktop entries.
    const QSet<QString> installed = LeftoverFinder::installedIDs({"com.known.Editor"}, home, {root + "/usr/share/applications"}, root);
    const QList<LeftoverGroup> groups = LeftoverFinder::find(installed, home);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].bundleID, "org.example.Gone");
    ASSERT_EQ(groups[0].items.size(), 3);
    QStringList kinds;
    for (const LeftoverItem& item : groups[0].items)
        kinds << item.kind;
    // The expected order follows the sizes written above, largest first: 9000 bytes of cache, 5000
    // of settings and 1 of state.
    EXPECT_EQ(kinds, (QStringList{"Cache", "Settings", "Saved state"}));
    // The group goes by the shorter id, while the item keeps its own.
    EXPECT_EQ(groups[0].items[0].bundleID, "org.example.Gone.Helper");
    EXPECT_GT(groups[0].totalBytes(), 0);
    EXPECT_EQ(groups[1].bundleID, "org.other.Removed");
    EXPECT_FALSE(groups[1].items[0].bytes);
    // Without the installations' Flatpaks in the set, the installed app's whole data would be offered.
    bool paintOffered = false;
    for (const LeftoverGroup& group : LeftoverFinder::find({"com.known.Editor"}, home))
        paintOffered |= group.bundleID == "org.acme.Paint";
    EXPECT_TRUE(paintOffered);
}

TEST_F(LeftoversFixture, TheChosenGroupGoesToTheTrashAfterAConfirmation) {
    write(home.configHome + "/org.example.Gone/settings.ini");
    write(home.cacheHome + "/org.example.Gone/c");
    write(home.configHome + "/org.example.Kept/k");
    // The real Trash code is used here, pointed at the temporary data folder, so the moved files
    // can be looked for on disk.
    platform::TrashFreedesktop trash(home.dataHome);
    AppsExtrasController controller({trash, home, {}, root});
    controller.installedIDs = [] { return QSet<QString>{}; };
    LeftoversSection section(controller);
    section.resize(640, 400);
    section.show();
    controller.scanLeftovers();
    ASSERT_TRUE(waitUntil([&] { return controller.hasScanned() && !controller.isScanning(); }, 30000)) << "the search to end";
    ASSERT_EQ(controller.leftovers().size(), 2);
    // Chosen by its box, as a user does: the list is drawn again while the box's click is still running.
    QCheckBox* gone = nullptr;
    for (QCheckBox* box : section.findChildren<QCheckBox*>())
        if (box->accessibleName() == "Gone")
            gone = box;
    ASSERT_NE(gone, nullptr);
    gone->click();
    EXPECT_EQ(controller.selected(), QSet<QString>{"org.example.Gone"});
    writeShot(section, "leftovers-found");
    // The box is returned while still open instead of being waited for, so the test can find the
    // button by its text and click it. The move has to be finished by the time click returns, as
    // the message is read straight after.
    QMessageBox* box = section.askToTrash();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().startsWith("2 items of 1 removed app")) << box->informativeText().toStdString();
    writeShot(*box, "leftovers-confirm");
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Move to Trash")
            button->click();
    EXPECT_EQ(controller.message(), "Moved 2 items to the Trash.");
    EXPECT_FALSE(QFileInfo::exists(home.configHome + "/org.example.Gone"));
    // Both moved items are called org.example.Gone, so only one of them can keep that name in the
    // Trash.
    EXPECT_TRUE(QFileInfo::exists(home.dataHome + "/Trash/files/org.example.Gone"));
    ASSERT_EQ(controller.leftovers().size(), 1);
    EXPECT_EQ(controller.leftovers()[0].bundleID, "org.example.Kept");

    // An item that is no longer where it was found stays listed and says so.
    controller.setSelected("org.example.Kept", true);
    // The folder is deleted after the scan, which leaves the controller's list stale; the move
    // then has to fail without losing the entry.
    QDir(home.configHome + "/org.example.Kept").removeRecursively();
    controller.trashSelected();
    EXPECT_EQ(controller.message(), "Moved 0 items to the Trash. 1 item couldn't be moved and is still listed.");
    EXPECT_EQ(controller.leftovers().size(), 1);
}

TEST_F(LeftoversFixture, ARemovedAppIsNoticedOncePerCheckAndStaysListedWhileItsDataDoesNot) {
    const QString apps = root + "/apps";
    auto entry = [&](const QString& id, const QString& name) {
        write(apps + "/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=/usr/bin/true\n");
    };
    entry("org.acme.Editor", "Editor");
    entry("org.acme.Mail", "Mail");
    entry("org.acme.Chat", "Chat");
    write(home.configHome + "/org.acme.Editor/e");
    write(home.cacheHome + "/org.acme.Editor/c");
    platform::FakeDefaults defaults;
    platform::FakeNotifications notifications;
    platform::TrashFreedesktop trash(home.dataHome);
    AppsExtrasController::Dependencies deps{trash, home, {apps}, root};
    // Defaults and notifications are handed over as plain pointers; being declared before the
    // controller, they outlive it.
    deps.defaults = &defaults;
    deps.notifications = &notifications;
    // The pause gathers removals that come close together into one check, which is why Mail and
    // Chat below share one notification.
    deps.removalPauseMs = 200;
    AppsExtrasController controller(std::move(deps));
    EXPECT_FALSE(controller.watchesRemovals());
    controller.setWatchesRemovals(true);
    EXPECT_EQ(defaults.value("talvorn.appsExtras.v1")->toByteArray(), R"({"watchesRemovals":true})");

    QFile::remove(apps + "/org.acme.Editor.desktop");
    ASSERT_TRUE(waitUntil([&] { return !controller.removed().isEmpty(); }, 30000)) << "the removal to be noticed";
    ASSERT_EQ(notifications.posted().size(), 1);
    EXPECT_EQ(notifications.posted()[0].title, "Editor was removed");
    EXPECT_TRUE(notifications.posted()[0].identifier.startsWith("talvorn.leftovers."));
    QFile::remove(apps + "/org.acme.Mail.desktop");
    QFile::remove(apps + "/org.acme.Chat.desktop");
    ASSERT_TRUE(waitUntil([&] { return controller.removed().size() == 3; }, 30000)) << "both removals";
    ASSERT_EQ(notifications.posted().size(), 2);
    EXPECT_EQ(notifications.posted()[1].title, "2 apps were removed");
    // The newest removals come first: the Editor went before the other two and now sits behind
    // them.
    EXPECT_EQ(controller.removed()[2], (AppsExtrasController::Removed{"Editor", "org.acme.Editor"}));

    // The Editor's group: while one of its items fails to move, "Removed lately" keeps it.
    LeftoversSection section(controller);
    controller.installedIDs = [] { return QSet<QString>{}; };
    controller.scanLeftovers();
    ASSERT_TRUE(waitUntil([&] { return controller.hasScanned() && !controller.isScanning(); }, 30000));
    controller.setSelected("org.acme.Editor", true);
    // One of the group's two items is gone before the move, so one succeeds and one fails.
    QDir(home.cacheHome + "/org.acme.Editor").removeRecursively();
    controller.trashSelected();
    EXPECT_EQ(controller.message(), "Moved 1 item to the Trash. 1 item couldn't be moved and is still listed.");
    EXPECT_EQ(controller.removed().size(), 3);
    EXPECT_TRUE(section.removedLine()->text().contains("Editor"));
    // Once the rest has gone, so has the hint.
    write(home.cacheHome + "/org.acme.Editor/c");
    // Nothing is selected again before this call, so the group must have stayed selected after the
    // partial failure.
    controller.trashSelected();
    EXPECT_EQ(controller.removed().size(), 2);
}

} // namespace
} // namespace talvorn
