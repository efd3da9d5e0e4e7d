#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/inventory/AppListRow.h"
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;

// One source text sets both the row's label and its updater: "System package (dpkg)" gives system
// through its prefix, "Flatpak" gives appStore, and other texts give unknown.
InstalledApplication app(const QString& name, const QString& id, const QString& source, const QString& version = "1.0",
                         const QString& package = {}) {
    InstalledApplication made;
    made.package = package;
    made.updater = source.startsWith("System") ? AppUpdater::system : source == "Flatpak" ? AppUpdater::appStore : AppUpdater::unknown;
    made.url = QUrl::fromLocalFile("/usr/share/applications/" + id + ".desktop");
    made.name = name;
    made.version = made.build = version;
    made.bundleID = id;
    made.sourceHint = source;
    return made;
}

// A scan that waits for the test: each call takes one permit from the gate before it answers, so
// the page can be examined while scanning.
class OnceReader final : public AppInventoryReading {
public:
    std::optional<AppInventorySnapshot> scan(const QStringList&, const std::atomic<bool>& cancelled) override {
        gate.acquire();
        // The flag is read after the permit is taken, so even a cancelled scan needs a release
        // before its worker can return.
        if (cancelled.load())
            return std::nullopt;
        return next;
    }
    // Read on the scan's thread without a lock, so it has to be filled before a refresh starts, as
    // SetUp does.
    AppInventorySnapshot next;
    QSemaphore gate;
};

// The texts of the empty states the page shows now.
QStringList emptyTexts(QWidget& page) {
    // isVisibleTo asks whether a widget would show if the page did, so the result does not depend
    // on the page's window being on screen.
    QStringList texts;
    // V2Empty has no meta-object of its own, so it is told apart by its C++ type.
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (auto* empty = dynamic_cast<V2Empty*>(widget); empty && empty->isVisibleTo(&page))
            texts << empty->textView()->text();
    return texts;
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reader = std::make_shared<OnceReader>();
        // The apps are deliberately not in name order, so a sorted list proves that the page
        // sorts. Paint's version "Unavailable" covers the row that has no version to show.
        reader->next.apps = {app("Files", "org.gnome.Nautilus", "System package (dpkg)", "43.2", "nautilus"),
                             app("Café Reader", "org.example.Reader", "Flatpak", "1.0", "org.example.Reader"),
                             app("Paint", "org.example.Paint", "Flatpak", "Unavailable", "org.example.Paint"),
                             app("Terminal", "org.gnome.Terminal", "System package (dpkg)", "3.46", "gnome-terminal")};
        reader->next.flatpakRemoteHosts = {"dl.flathub.org"};
        reader->next.capturedAt = QDateTime::currentDateTimeUtc();
        // Two issues, which come back as "2 apps couldn't be read" on the button and as "2 folders
        // or files" in the controller's message.
        reader->next.issues = {"broken.desktop: metadata unavailable.", "/home/u/Applications: folder unavailable."};
        AppInventoryController::Dependencies deps;
        deps.reader = reader;
        deps.copyText = [this](const QString& text) {
            copied = text;
            return true;
        };
        // The package cache waits for the test, so the check can be seen running.
        deps.checker = std::make_shared<AppUpdateChecker>(AppUpdateChecker::Dependencies{
            nullptr,
            [this](const QStringList&, const std::atomic<bool>& cancelled) -> std::expected<QHash<QString, QString>, QString> {
                // As in the reader, the permit comes before the look at the flag: after a cancel
                // the test still has to release one, and the source then reports the cancellation
                // instead of versions.
                packagesGate.acquire();
                if (cancelled.load())
                    return std::unexpected(QStringLiteral("The check was cancelled."));
                // Files is installed as 43.2, so 44.0 is an update; gnome-terminal is missing from
                // the answer and so does not count as one.
                return QHash<QString, QString>{{"nautilus", "44.0"}};
            },
            [](const QStringList&, const std::atomic<bool>&) -> std::expected<QHash<QString, QString>, QString> {
                // Answers at once, without a gate, so the two Flatpaks are done while the two
                // system packages still wait. Only Paint is listed, so Café Reader has no update.
                return QHash<QString, QString>{{"org.example.Paint", "3.3"}};
            }});
        controller = std::make_unique<AppInventoryController>(std::move(deps));
    }
    void TearDown() override {
        // Frees workers that a test left waiting, including after a failed assertion; without
        // permits they would stay blocked in acquire(). Spare permits do no harm, as the next test
        // has its own fixture.
        reader->gate.release(4);
        packagesGate.release(4);
    }
    void shoot(const QString& name) {
        // Grows past 640 when the content asks for more height, so that a long list is not cut off
        // in the picture.
        view().resize(720, std::max(640, view().sizeHint().height()));
        writeShot(view(), name);
    }
    AppInventoryView& view() {
        if (!m_view) {
            m_view = std::make_unique<AppInventoryView>(AppInventoryView::Dependencies{
                *controller, [this](QWidget*, const QString& suggested) -> std::optional<QString> {
                    // Both members are used when the view asks for a file, not when it is built,
                    // so a test can change savePath between two exports.
                    suggestedName = suggested;
                    return savePath;
                }});
            m_view->resize(720, 640);
            m_view->show();
        }
        return *m_view;
    }
    // Runs one scan to its end; the controller must be enabled first. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void scan() {
        ASSERT_TRUE(controller->refresh());
        reader->gate.release();
        ASSERT_TRUE(waitUntil([this] { return !controller->isScanning(); }, 30000)) << "the scan to end";
        // Before a check the page shows an empty state instead of rows, so the tests that read
        // rows need the full list.
        view().setShow(AppInventoryView::Show::all);
    }
    // The rows shown now (a list replaced a moment ago waits hidden for its deletion).
    QList<AppListRow*> rows() {
        // The order is that of the child widgets, which the tests compare with the order of names
        // on the page.
        QList<AppListRow*> shown;
        for (AppListRow* row : view().findChildren<AppListRow*>())
            if (row->isVisibleTo(&view()))
                shown << row;
        return shown;
    }

    std::shared_ptr<OnceReader> reader;
    std::unique_ptr<AppInventoryController> controller;
    QString copied;
    QString suggestedName;
    std::optional<QString> savePath;
    QSemaphore packagesGate;

private:
    // Declared last and therefore destroyed first, while the controller it was built on still
    // exists.
    std::unique_ptr<AppInventoryView> m_view;
};

TEST_F(ViewFixture, OffScanningAndFoundEachShowTheirPage) {
    EXPECT_EQ(emptyTexts(view()), QStringList{"Installed Apps is off. Turn it on to list the apps on this computer."});
    writeShot(view(), "installed-apps-off");
    controller->setEnabled(true);
    EXPECT_EQ(emptyTexts(view()), QStringList{"See what's installed: names, versions and where each one updates from."});

    // The reader has no permit yet, so the scanning state holds until the release below, however
    // fast the machine is.
    ASSERT_TRUE(controller->refresh());
    EXPECT_EQ(emptyTexts(view()), QStringList{"Finding your apps\u2026"});
    writeShot(view(), "installed-apps-scanning");
    reader->gate.release();
    ASSERT_TRUE(waitUntil([this] { return !controller->isScanning(); }, 30000)) << "the scan to end";
    EXPECT_EQ(emptyTexts(view()), QStringList{"Check for updates to see which apps have a new version."});
    view().setShow(AppInventoryView::Show::all);

    QStringList names;
    for (AppListRow* row : rows())
        names << row->app().name;
    // The reader gave Files first; the page puts Café Reader ahead of it.
    EXPECT_EQ(names, (QStringList{"Café Reader", "Files", "Paint", "Terminal"}));
    // The scan's own "Found …" is said by the summary, not repeated in the message line.
    EXPECT_TRUE(view().messageLine().isEmpty());
    // Row 2 is Paint, whose "Unavailable" is left out together with the separator. Row 1 is Files,
    // with version and identifier.
    EXPECT_EQ(AppListRow::detailLine(rows()[2]->app()), "org.example.Paint");
    EXPECT_EQ(AppListRow::detailLine(rows()[1]->app()), "43.2 \u00B7 org.gnome.Nautilus");
    auto* issues = view().findChild<QPushButton*>("issuesButton");
    ASSERT_NE(issues, nullptr);
    EXPECT_EQ(issues->text(), "2 apps couldn't be read");
    EXPECT_TRUE(emptyTexts(view()).isEmpty());
    shoot("installed-apps-all");
}

TEST_F(ViewFixture, SearchFoldsCaseAndAccentsAndLooksAtIdsAndSources) {
    controller->setEnabled(true);
    scan();
    struct Case {
        QString query;
        QStringList names;
    };
    // "cafe" has to match the é, "NAUTILUS" is nowhere in the name Files and matches by identifier
    // or package, and "flatpak" matches through the source of two apps.
    const QList<Case> cases = {{"cafe", {"Café Reader"}},
                               {"NAUTILUS", {"Files"}},
                               {"flatpak", {"Café Reader", "Paint"}},
                               {"zzz", {}}};
    for (const Case& c : cases) {
        view().setQuery(c.query);
        QStringList names;
        for (AppListRow* row : rows())
            names << row->app().name;
        EXPECT_EQ(names, c.names) << c.query.toStdString();
    }
    view().setQuery("zzz");
    EXPECT_EQ(emptyTexts(view()), QStringList{"No app matches \u201Czzz\u201D."});
    // Copy All Details with no match touches nothing.
    view().copyAllDetails();
    EXPECT_TRUE(copied.isEmpty());
    // The scan's message is still there, so copying nothing neither reported success nor cleared
    // what was said before.
    EXPECT_EQ(controller->message(), "Found 4 applications. 2 folders or files were skipped or couldn't be read.");
}

TEST_F(ViewFixture, ExportWritesTheListedAppsAndItsMessageGivesWayToTheNext) {
    controller->setEnabled(true);
    scan();
    savePath = temporaryFolder() + "/apps.csv";
    view().setQuery("flatpak");
    view().exportCSV();
    EXPECT_EQ(suggestedName, "TALVORN-Installed-Apps.csv");
    EXPECT_EQ(view().messageLine(), "Exported 2 applications.");
    QFile written(*savePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Two exported apps give three line ends, one more than there are apps. An export that ignored
    // the search would have written all four and given five.
    EXPECT_EQ(written.readAll().count('\n'), 3);

    view().setQuery("zzz");
    view().exportCSV();
    EXPECT_EQ(view().messageLine(), "Exported 0 applications.");

    // The parent folders do not exist, so the file can't be created. Only the start and end of the
    // message are compared, since the reason between them is not fixed here.
    savePath = temporaryFolder() + "/missing/folder/apps.csv";
    view().exportCSV();
    EXPECT_TRUE(view().messageLine().startsWith("Export failed. ")) << view().messageLine().toStdString();
    EXPECT_TRUE(view().messageLine().endsWith(" Choose another file and try again."));

    // A new message of the controller replaces the export's; the row's own button is clicked, and the
    // list is drawn again while its click still runs.
    view().setQuery({});
    QAbstractButton* copy = nullptr;
    for (QAbstractButton* button : rows()[0]->findChildren<QAbstractButton*>())
        if (button->toolTip() == "Copy details")
            copy = button;
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The rows are looked up again because the click redraws the list; `copy` and its row may no
    // longer be the ones shown and must not be used after it.
    EXPECT_EQ(copied, rows()[0]->app().detailsText());
    EXPECT_EQ(view().messageLine(), "Application details copied.");

    // The menu offers what can be done now.
    QStringList items;
    // Sending the signal by hand brings the entries up to date without opening the menu, which
    // would need closing again.
    emit view().menu()->aboutToShow();
    for (QAction* action : view().menu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Find Apps Again", "Export List as CSV\u2026", "Copy All Details"}));
}

TEST_F(ViewFixture, ACheckAsksFirstNamingEveryServerThenShowsItsProgressAndUpdates) {
    controller->setEnabled(true);
    scan();
    view().setShow(AppInventoryView::Show::updates);
    EXPECT_EQ(view().summaryTitle(), "Are your apps up to date?");
    EXPECT_EQ(view().checkButton()->text(), "Check for Updates");
    ASSERT_TRUE(view().checkButton()->isEnabled());

    view().checkButton()->click();
    // The click returns while the question is still open, so the box can be read and its buttons
    // clicked from here.
    QMessageBox* box = view().confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Check for updates?");
    EXPECT_TRUE(box->informativeText().endsWith("Servers: dl.flathub.org.")) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains("package cache on this computer"));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text();
    // Four, because the two system packages and the two Flatpaks can all be asked about.
    EXPECT_TRUE(buttons.contains("Check 4 Apps")) << buttons.join(",").toStdString();
    writeShot(*box, "update-check-confirm");
    // Cancel starts nothing.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel")
            button->click();
    ASSERT_TRUE(waitUntil([this] { return !view().confirmation(); })) << "the dialog to close";
    EXPECT_FALSE(controller->isCheckingUpdates());

    box = view().askToCheck();
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Check 4 Apps")
            button->click();
    ASSERT_TRUE(controller->isCheckingUpdates());
    // This 2 is stable: the Flatpaks have answered, and the package source is held at its gate
    // until the release further down.
    ASSERT_TRUE(waitUntil([this] { return controller->updateProgress() == 2; }, 30000)) << "the Flatpaks to be answered";
    EXPECT_EQ(view().summaryTitle(), "Checking 2 of 4 apps\u2026");
    EXPECT_EQ(view().checkButton()->text(), "Cancel");
    EXPECT_EQ(view().serversButton()->text(), "Servers (1)");
    EXPECT_FALSE(controller->refresh());
    shoot("update-check-checking");
    QWidget* servers = view().showServers();
    writeShot(*servers, "update-check-servers");
    servers->close();

    // One permit is enough for both system packages, as they are asked about in a single call.
    packagesGate.release();
    ASSERT_TRUE(waitUntil([this] { return !controller->isCheckingUpdates(); }, 30000)) << "the check to end";
    // Files goes from 43.2 to 44.0 and Paint gets 3.3; the other two apps had no newer version in
    // the answers and are not listed.
    EXPECT_EQ(view().summaryTitle(), "2 updates available");
    QStringList names;
    for (AppListRow* row : rows())
        names << row->app().name;
    EXPECT_EQ(names, (QStringList{"Files", "Paint"}));
    QLabel* chip = rows()[0]->findChild<QLabel*>("statusChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "44.0 available");
    EXPECT_EQ(rows()[0]->toolTip(), "Version 44.0 is available from the source below. Source: System package cache.");
    EXPECT_EQ(view().checkButton()->text(), "Check Again");
    shoot("installed-apps-updates");

    // A new scan forgets the results and the servers when it starts.
    ASSERT_TRUE(controller->refresh());
    // The reader got no permit for this scan, so it is still waiting and the clearing can't come
    // from its end. TearDown lets it out.
    EXPECT_TRUE(controller->updates().isEmpty());
    EXPECT_TRUE(controller->contactedHosts().isEmpty());
    EXPECT_FALSE(controller->updatesCheckedAt());
}

TEST_F(ViewFixture, CancellingKeepsWhatWasAnsweredAndSwitchingOffDropsIt) {
    controller->setEnabled(true);
    scan();
    ASSERT_TRUE(controller->checkForUpdates());
    EXPECT_FALSE(controller->checkForUpdates());
    // Kept to compare addresses: if progress rebuilt the list, the first row would be another
    // object.
    const AppListRow* before = rows().value(0);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(waitUntil([this] { return controller->updateProgress() == 2; }, 30000)) << "the Flatpaks to be answered";
    // Progress redraws the card, not the rows.
    EXPECT_EQ(rows().value(0), before);
    // Cancelled before the permit is released, so the package source wakes up, sees the flag and
    // returns its error instead of 44.0.
    controller->cancelUpdateCheck();
    packagesGate.release();
    ASSERT_TRUE(waitUntil([this] { return !controller->isCheckingUpdates(); }, 30000)) << "the check to end";
    EXPECT_EQ(controller->message(), "Update check cancelled. Results so far are shown.");
    // All four apps have a result, but Files and Terminal count as unchecked. Of the two Flatpaks
    // that answered, Paint is the one update.
    EXPECT_EQ(controller->updates().size(), 4);
    EXPECT_EQ(view().uncheckedCount(), 2);
    EXPECT_EQ(view().summaryTitle(), "1 update available");

    ASSERT_TRUE(controller->checkForUpdates());
    controller->setEnabled(false);
    packagesGate.release();
    // A late result has no event to wait for when it is rightly dropped, so this gives the worker
    // time to finish and its answer time to arrive before the checks.
    QTest::qWait(300);
    EXPECT_FALSE(controller->isCheckingUpdates());
    EXPECT_TRUE(controller->updates().isEmpty());
    EXPECT_FALSE(controller->message());
}

// Every source failing is not "No updates found": the card says none could be checked, and why.
TEST_F(ViewFixture, ACheckWhereNoAppCouldBeAskedSaysSoAndWhy) {
    AppInventoryController::Dependencies deps;
    deps.reader = reader;
    const auto offline = [](const QStringList&, const std::atomic<bool>&) -> std::expected<QHash<QString, QString>, QString> {
        return std::unexpected(QStringLiteral("The network is unreachable."));
    };
    const auto noCache = [](const QStringList&, const std::atomic<bool>&) -> std::expected<QHash<QString, QString>, QString> {
        return std::unexpected(QStringLiteral("PackageKit is not running."));
    };
    deps.checker = std::make_shared<AppUpdateChecker>(AppUpdateChecker::Dependencies{nullptr, noCache, offline});
    // Replaces the fixture's controller before the first call of view(), which would otherwise
    // have been built on the old one.
    controller = std::make_unique<AppInventoryController>(std::move(deps));
    controller->setEnabled(true);
    scan();
    ASSERT_TRUE(controller->checkForUpdates());
    // The time of the check is set even though both sources failed, so it serves as the sign that
    // the check ended.
    ASSERT_TRUE(waitUntil([this] { return controller->updatesCheckedAt().has_value(); }, 30000)) << "the check to end";
    EXPECT_EQ(view().summaryTitle(), "No app could be checked");
    // Each source that refused, with its own reason; the count is the one "Check N Apps" offered.
    const QString subtitle = view().summarySubtitle();
    const int asked = controller->updateTotal();
    ASSERT_GT(asked, 0);
    // With these four apps all are asked, 4 of 4, and the line reads "4 apps · checked …". Were
    // one without a source, it would read "4 apps · 3 checked …".
    const QString checked = asked == controller->snapshot()->apps.size() ? QStringLiteral(" \u00B7 checked ")
                                                                          : QStringLiteral(" \u00B7 %1 checked ").arg(asked);
    EXPECT_TRUE(subtitle.startsWith(QStringLiteral("%1 apps").arg(controller->snapshot()->apps.size()) + checked))
        << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith(" \u00B7 none could be checked: Flatpak: The network is unreachable. \u00B7 System "
                                  "package cache: PackageKit is not running."))
        << subtitle.toStdString();
    // The card under the summary does not say that no updates were found.
    view().setShow(AppInventoryView::Show::updates);
    // Lets queued redraws and deletions run before the empty states are read.
    QCoreApplication::processEvents();
    const QStringList shown = emptyTexts(view());
    EXPECT_FALSE(shown.join('\n').contains("No updates found")) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains("Nothing could be checked, so whether updates exist is not known. Flatpak: The network is "
                               "unreachable. System package cache: PackageKit is not running."))
        << shown.join('\n').toStdString();
    shoot("update-check-none-checked");
}

TEST(AppInventoryViewTimeTest, RelativeTimesReadInWords) {
    // One fixed moment is passed as the present throughout, so the words depend on the differences
    // alone: 300 seconds are 5 minutes, 7200 seconds are 2 hours.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-5), now), "now");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-60), now), "1 minute ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-300), now), "5 minutes ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addSecs(-7200), now), "2 hours ago");
    EXPECT_EQ(AppInventoryView::relativeTime(now.addDays(-3), now), "3 days ago");
}

} // namespace
} // namespace talvorn
