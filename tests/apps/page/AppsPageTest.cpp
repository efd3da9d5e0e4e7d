/*
 * Exercises the apps page in layers: first the pure rules for captions, search, ordering and
 * totals, then the reading of sizes and last use from files, then whole pages driven through their
 * widgets. The page tests hold the inventory's scan behind a semaphore, so a page can be looked at
 * before, during and after a scan. A fixed clock, temporary folders and small fakes keep the
 * results independent of the machine. Checks on the page wait for the event loop to turn first,
 * because the page follows news from its controllers. The last test measures a single list row
 * under enlarged desktop text.
 */
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/inventory/AppUpdateConfirmation.h"
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/page/AppDetailCard.h"
#include "TALVORN/apps/page/AppInsights.h"
#include "TALVORN/apps/page/AppRow.h"
#include "TALVORN/apps/page/AppTile.h"
#include "TALVORN/apps/page/AppsPageV2.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;
using Lists = AppsPageLists;

// The one clock of these tests: ages are counted back from it, and the pages get it as their own
// clock, so "Used 3 days ago" or "Not opened in 3 months" does not depend on the day the tests
// run.
const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Without an id, the bundle id comes from the name with its spaces removed: "Unused 3" becomes
// org.example.Unused3. The url names a menu entry that is not created here, so a test that needs a
// size on disk has to point the url at a real file.
InstalledApplication app(const QString& name, const QString& id = {}) {
    InstalledApplication made;
    made.name = name;
    made.bundleID = id.isEmpty() ? "org.example." + QString(name).remove(' ') : id;
    made.url = QUrl::fromLocalFile("/home/u/.local/share/applications/" + made.bundleID + ".desktop");
    made.version = "1.0";
    made.sourceHint = "AppImage";
    return made;
}

// Keys the facts by the app's own id, as the list rules look them up. An app left out of the rows
// has no entry at all, which the ordering checks use for an unknown size.
Lists::Facts factsOf(const QList<std::tuple<InstalledApplication, std::optional<qint64>, std::optional<QDateTime>>>& rows) {
    Lists::Facts facts;
    for (const auto& [made, bytes, used] : rows)
        facts.insert(made.id(), AppFacts{bytes, used, std::nullopt});
    return facts;
}

TEST(AppsPageListsTest, CaptionsSearchAndSectionsFollowTheirRules) {
    // With no last use, the final argument picks the wording: true gives a definite "not opened",
    // false only says that the answer is unknown.
    EXPECT_EQ(Lists::useCaption({}, now, true), "Not opened yet");
    EXPECT_EQ(Lists::useCaption({}, now, false), "Last use unknown");
    // A last use 30 seconds ahead of the clock still reads as open, so a record slightly ahead of
    // the page's time gives no negative age. On the other side, 59 seconds back still counts as
    // open.
    EXPECT_EQ(Lists::useCaption({std::nullopt, now.addSecs(30), std::nullopt}, now, true), "Open now");
    EXPECT_EQ(Lists::useCaption({std::nullopt, now.addSecs(-59), std::nullopt}, now, true), "Open now");
    EXPECT_EQ(Lists::useCaption({std::nullopt, now.addDays(-3), std::nullopt}, now, true), "Used 3 days ago");
    EXPECT_EQ(Lists::sizeText({}), "\u2014");

    QList<InstalledApplication> many;
    for (int i = 0; i < 25; ++i)
        many.append(app(QStringLiteral("Tool %1").arg(i)));
    // All 25 names match, so the 20 results show the cap. The cut keeps the incoming order, with
    // "Tool 0" first.
    EXPECT_EQ(Lists::search(many, "tool").size(), 20);
    EXPECT_EQ(Lists::search(many, "tool").first().name, "Tool 0");
    // Matching ignores both case and accents: CAFE finds Café.
    EXPECT_EQ(Lists::search({app("Café")}, "CAFE").size(), 1);
    // The word "zed" occurs only in the bundle id, so a hit here proves that ids are searched as
    // well as names.
    EXPECT_EQ(Lists::search({app("Editor", "org.example.zed")}, "zed").size(), 1);
    // An empty query gives no results, not the whole list.
    EXPECT_TRUE(Lists::search(many, "").isEmpty());

    // Unused for 200 days, yet it must stay out of the unused list because its updater is the
    // system.
    InstalledApplication system = app("Files");
    system.updater = AppUpdater::system;
    const InstalledApplication old = app("Old"), edge = app("Edge"), never = app("Never"), big = app("Big");
    // Each row probes one rule: Edge sits exactly on the limit, which is not yet past it; Never
    // has no date, so nothing can be said about its age; Old and Big are past the limit at 100 and
    // 120 days.
    const auto facts = factsOf({{old, 10, now.addDays(-100)},
                                {edge, 20, now.addSecs(-Lists::unusedSeconds)},
                                {never, 30, std::nullopt},
                                {system, 40, now.addDays(-200)},
                                {big, 50, now.addDays(-120)}});
    const QList<InstalledApplication> all{old, edge, never, system, big};
    QStringList unused;
    for (const auto& made : Lists::notOpenedLately(all, facts, now))
        unused.append(made.name);
    // Big comes before Old, being both the larger and the longer unused.
    EXPECT_EQ(unused, QStringList({"Big", "Old"}));
    EXPECT_EQ(Lists::largest(all, facts).first().name, "Big");
    // Edge is the most recent: Old, at 100 days, is past the limit that Edge only touches.
    EXPECT_EQ(Lists::recentlyUsed(all, facts).first().name, "Edge");
    // 10 + 20 + 30 + 40 + 50: the total takes in the system app and the one never opened.
    EXPECT_EQ(Lists::totalSize(all, facts), 150);
    // Equal keys keep the inventory's order; unknown sizes count as 0.
    const auto sameSize = factsOf({{old, 5, {}}, {edge, 5, {}}});
    EXPECT_EQ(Lists::ordered({old, edge, never}, sameSize, Lists::Order::size).first().name, "Old");
    // By name the order is Edge, Never, Old, so the inventory's order no longer decides.
    EXPECT_EQ(Lists::ordered({old, edge, never}, sameSize, Lists::Order::name).first().name, "Edge");
    EXPECT_DOUBLE_EQ(Lists::sizeShare({1, {}, {}}, {1, {}, {}}), 1.0);
    // The share is the first size over the second: 50 of 100 gives 0.5, and the line above gives 1
    // for equal sizes.
    EXPECT_DOUBLE_EQ(Lists::sizeShare({50, {}, {}}, {100, {}, {}}), 0.5);
    // A share of zero still draws a bar 4 wide, so the row does not look as if its bar were
    // missing.
    EXPECT_EQ(AppRow::fillWidth(110, 0.0), 4.0);
    EXPECT_EQ(Lists::orderFromRawValue("Last Used"), Lists::Order::recent);
    // Stored values match exactly, case included; anything else yields no order rather than a
    // default.
    EXPECT_FALSE(Lists::orderFromRawValue("last used"));
}

// One app for each origin of a size, plus one that no source knows. The readers get files made
// here instead of the machine's package database and use record.
TEST(AppInsightsTest, FactsComeFromPayloadBlocksPackagesAndTheShellsUseRecord) {
    const QString folder = temporaryFolder();
    // Returns the full path. The file closes as the lambda returns, so its bytes are on disk
    // before any reader opens it.
    auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder + "/" + name;
    };
    AppInsights::Sources sources;
    // dpkg states Installed-Size in KiB, so 2048 must come out as 2048 * 1024 = 2,097,152 bytes.
    // The second stanza has no size and must not disturb the first.
    sources.dpkgStatus = write("status", "Package: gimp\nStatus: install ok installed\nInstalled-Size: 2048\n\nPackage: other\n");
    // The record's id is the desktop file's name, that is the bundle id with ".desktop" added, and
    // last-seen is in seconds since the epoch.
    sources.shellApplicationState = write("application_state",
                                          "<application-state><context id=\"\">"
                                          "<application id=\"org.gimp.GIMP.desktop\" score=\"3\" last-seen=\"1700000000\"/>"
                                          "</context></application-state>");
    InstalledApplication gimp = app("GIMP", "org.gimp.GIMP");
    gimp.package = "gimp";
    gimp.sourceHint = "System package (dpkg)";
    InstalledApplication image = app("Tool");
    // Here the url is the AppImage itself, so its size can be taken from the file.
    image.url = QUrl::fromLocalFile(write("Tool.AppImage", QByteArray(100'000, 'x')));
    const InstalledApplication unknown = app("Unknown");
    const auto facts = AppInsights::readFacts({gimp, image, unknown}, sources);
    EXPECT_EQ(facts.value(gimp.id()).bytes, 2048 * 1024);
    EXPECT_EQ(facts.value(gimp.id()).lastUsed, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // A lower bound, not an equality: the size comes from allocated disk blocks, which are usually
    // rounded up past the 100,000 bytes written.
    EXPECT_GE(facts.value(image.id()).bytes.value_or(0), 100'000);
    // In no package, no use record and with no payload file, the app gets empty facts instead of
    // zeros.
    EXPECT_EQ(facts.value(unknown.id()), AppFacts{});
    // The record's score of 3 is not passed on as a number of uses.
    EXPECT_FALSE(facts.value(gimp.id()).uses);
}

// Remembers only the module and the sheet. The destination is fixed to apps, and requests for
// another destination or section are dropped, except that showDestination still passes on its
// module.
class FakeNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return TalvornDestination::apps; }
    std::optional<TalvornModule> module() const override { return m_module; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    // Stores the module before it signals, so a listener that sets another one while handling the
    // signal has the last word. It signals even when the module is unchanged.
    void setModule(std::optional<TalvornModule> module) override {
        m_module = module;
        emit moduleChanged();
    }
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString> sheet) override { m_sheet = std::move(sheet); }
    void showDestination(TalvornDestination, std::optional<TalvornModule> module) override { setModule(module); }
    void showSection(PageSection) override {}

private:
    std::optional<TalvornModule> m_module;
    std::optional<QString> m_sheet;
};

// A scan waits here until the test releases a permit, and each permit lets one scan through. Set
// `next` before releasing, since the scan reads it right after. The cancel flag is ignored, so a
// scan that was started needs its permit to end.
class GateReader final : public AppInventoryReading {
public:
    std::optional<AppInventorySnapshot> scan(const QStringList&, const std::atomic<bool>&) override {
        gate.acquire();
        return next;
    }
    AppInventorySnapshot next;
    QSemaphore gate;
};

// Notes which application it was asked to scan and fails at once, so a test can prove the request
// arrived without any file being inspected.
struct NoScanEngine final : UninstallServicing {
    QStringList scanned;
    QFuture<std::expected<UninstallSnapshot, UninstallError>> scan(QString application, Cancel) override {
        scanned.append(application);
        return QtFuture::makeReadyFuture(std::expected<UninstallSnapshot, UninstallError>(std::unexpected(UninstallError{UninstallError::Code::identity})));
    }
    QFuture<std::expected<UninstallReport, UninstallError>> move(UninstallReview, Cancel, Reporter) override {
        return QtFuture::makeReadyFuture(std::expected<UninstallReport, UninstallError>(std::unexpected(UninstallError{UninstallError::Code::busy})));
    }
};

// Loads successfully with no report, which is what lets the controller become ready, and accepts
// saves without keeping them.
struct EmptyJournal final : UninstallJournaling {
    std::expected<std::optional<UninstallReport>, UninstallError> load() override { return std::nullopt; }
    std::expected<void, UninstallError> save(const std::optional<UninstallReport>&) override { return {}; }
};

// The condition never holds, so this waits out its full limit, and queued updates and layouts are
// handled meanwhile.
void settle() { waitUntil([] { return false; }, 30); }

// Nine apps: eight last used 100 to 107 days ago and Editor used an hour ago. The test walks one
// page from waiting, to filled, to searched, to sorted, and then into the uninstaller. Later steps
// rely on the state that earlier ones left.
TEST(AppsPageTest, SectionsSearchUnusedGridAndTheHandOffToTheUninstaller) {
    auto reader = std::make_shared<GateReader>();
    QList<InstalledApplication> apps;
    QList<std::tuple<InstalledApplication, std::optional<qint64>, std::optional<QDateTime>>> rows;
    for (int i = 0; i < 8; ++i) {
        apps.append(app(QStringLiteral("Unused %1").arg(i)));
        rows.append({apps.last(), qint64(1'000'000) * (i + 1), now.addDays(-100 - i)});
    }
    // The one app whose size is known: its AppImage's blocks.
    const QString images = temporaryFolder();
    QFile image(images + "/Editor.AppImage");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(3'000'000, 'x'));
    image.close();
    apps.append(app("Editor"));
    apps.last().url = QUrl::fromLocalFile(image.fileName());
    rows.append({apps.last(), 300'000'000, now.addSecs(-3600)});
    reader->next.apps = apps;
    reader->next.capturedAt = now;
    AppInventoryController::Dependencies deps;
    deps.reader = reader;
    AppInventoryController inventory(std::move(deps));
    inventory.setEnabled(true);

    // Facts from a shell use record, so last use is known.
    const QString folder = temporaryFolder();
    QByteArray state = "<application-state><context id=\"\">";
    // One entry per app, carrying only its date; the page learns last use from this file and not
    // from the rows.
    for (const auto& [made, bytes, used] : rows)
        state += "<application id=\"" + made.bundleID.toUtf8() + ".desktop\" last-seen=\"" + QByteArray::number(used->toSecsSinceEpoch()) + "\"/>";
    state += "</context></application-state>";
    QFile file(folder + "/application_state");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(state);
    file.close();
    AppInsights::Sources sources;
    // Names a file that does not exist, so no size can come from a package database.
    sources.dpkgStatus = folder + "/none";
    sources.shellApplicationState = folder + "/application_state";
    AppInsights insights(sources);

    auto engine = std::make_shared<NoScanEngine>();
    UninstallController uninstaller({engine, std::make_shared<EmptyJournal>(), {}});
    uninstaller.setEnabled(true);
    // The controller refuses scans until its removal record has been read, so the hand-off at the
    // end depends on this wait.
    ASSERT_TRUE(waitUntil([&] { return uninstaller.journalReady(); }));
    FakeNavigation navigation;
    platform::FakeDefaults defaults;
    AppsPageV2 page(AppsPageV2::Dependencies{inventory, insights, navigation, defaults, &uninstaller, nullptr, {}, "app.talvorn.mac",
                                             [] { return now; }});
    page.resize(1000, 1400);
    page.show();
    settle();
    EXPECT_EQ(page.section("find")->title(), "Your apps");
    settle();
    // No permit has been released yet, so this is the page without a snapshot: a plain title and
    // no list of every app.
    EXPECT_FALSE(page.section("every")->isVisibleTo(&page));
    reader->gate.release();
    ASSERT_TRUE(waitUntil([&] { return inventory.snapshot().has_value(); }));
    insights.load(apps);
    // Waiting for loading to end is not enough, since it is also false before loading begins;
    // facts that are present show it ran.
    ASSERT_TRUE(waitUntil([&] { return !insights.loading() && !insights.facts().isEmpty(); }));
    settle();
    EXPECT_TRUE(page.section("find")->title().startsWith("9 apps \u00B7 "));
    settle();
    // Editor, used an hour ago, is the one app of the nine left out of the count.
    EXPECT_EQ(page.section("unused")->title(), "Not opened in 3 months \u00B7 8");
    settle();
    // The section starts with five rows, and its "Show All 8" button brings in the other three.
    EXPECT_EQ(page.section("unused")->findChildren<AppRow*>().size(), 5);
    settle();
    EXPECT_TRUE(page.section("recent")->isVisibleTo(&page));
    settle();
    writeShot(page, "apps-page-overview");
    settle();
    QPushButton* more = nullptr;
    for (QPushButton* button : page.section("unused")->findChildren<QPushButton*>())
        if (button->text() == "Show All 8")
            more = button;
    ASSERT_TRUE(more);
    more->click();
    settle();
    EXPECT_EQ(page.section("unused")->findChildren<AppRow*>().size(), 8);
    settle();
    writeShot(page, "apps-page-unused");

    page.searchField()->setText("edit");
    settle();
    // While a search is on, the full list gives way to the results; clearing the field further
    // down brings it back.
    EXPECT_FALSE(page.section("every")->isVisibleTo(&page));
    settle();
    ASSERT_EQ(page.section("find")->findChildren<AppRow*>().size(), 1);
    settle();
    writeShot(page, "apps-page-search");
    page.searchField()->setText("nothing like it");
    settle();
    int empties = 0;
    for (QWidget* widget : page.section("find")->findChildren<QWidget*>())
        empties += dynamic_cast<V2Empty*>(widget) ? 1 : 0;
    // Exactly one: none would leave the search blank, and two would mean an old message stayed
    // behind.
    EXPECT_EQ(empties, 1);
    page.searchField()->clear();
    settle();
    EXPECT_TRUE(page.section("every")->isVisibleTo(&page));

    page.setOrder(AppsPageLists::Order::size);
    settle();
    const auto tiles = page.section("every")->findChildren<AppTile*>();
    // The grid holds every app, including those already shown in the sections above.
    ASSERT_EQ(tiles.size(), 9);
    settle();
    writeShot(page, "apps-page-grid");
    AppTile* editor = nullptr;
    for (AppTile* tile : tiles)
        if (tile->app().name == "Editor")
            editor = tile;
    ASSERT_TRUE(editor && editor->caption());
    editor->showCard();
    ASSERT_TRUE(editor->card());
    EXPECT_EQ(editor->card()->facts().first().first, "Size");
    // The value comes from the 3,000,000 byte AppImage written at the start, through its blocks on
    // disk.
    EXPECT_TRUE(editor->card()->facts().first().second.endsWith(" MB"));
    EXPECT_EQ(editor->card()->facts()[1].first, "Last used");
    EXPECT_NE(editor->card()->facts()[1].second, "Not yet");
    settle();
    // The card is as tall as its lines at its width: shorter, its rows were drawn over each other.
    AppDetailCard& card = *editor->card();
    EXPECT_GE(card.height(), card.layout()->totalHeightForWidth(card.width()));
    EXPECT_GE(card.height(), card.layout()->totalMinimumSize().height());
    // Its buttons stand whole inside it, side by side.
    for (const QAbstractButton* button : card.findChildren<QAbstractButton*>()) {
        // A button's geometry is relative to its parent, so this comparison holds for buttons
        // placed directly on the card.
        EXPECT_TRUE(card.rect().contains(button->geometry())) << button->text().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    writeShot(card, "app-detail-card");

    // The hand-off scans and opens the sheet, whatever the controller answers.
    editor->card()->uninstallButton()->click();
    // Checked with no wait in between: the click itself must reach the engine, with the app's id
    // as the argument.
    EXPECT_EQ(engine->scanned, QStringList({apps.last().id()}));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->title, "Uninstall an App");
    // Clears the sheet so that the next one can only come from the navigation request.
    page.page()->setSheet(std::nullopt);
    navigation.setModule(TalvornModule::uninstaller);
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, "uninstall");
    // The page answers the uninstaller module by opening its sheet and putting the module back to
    // apps, so the same request can be made again.
    EXPECT_EQ(navigation.module(), TalvornModule::apps);
}

// The page's own Check for Updates asks first, naming the servers; nothing is asked of any update
// source until the question's Check button is pressed, and Cancel asks nothing at all.
TEST(AppsPageTest, ItsCheckForUpdatesAsksNamingTheServersBeforeAnyRequest) {
    auto reader = std::make_shared<GateReader>();
    InstalledApplication paint = app("Paint", "org.example.Paint");
    // The updater, package and source hint together make this app one that can be checked; the
    // last test relies on the same three.
    paint.updater = AppUpdater::appStore;
    paint.package = "org.example.Paint";
    paint.sourceHint = "Flatpak";
    reader->next.apps = {paint};
    reader->next.flatpakRemoteHosts = {"dl.flathub.org"};
    reader->next.capturedAt = now;
    // The permit is given ahead, so the scan does not have to wait for the test.
    reader->gate.release();
    std::atomic<int> requests = 0;
    // Serves as both list lookups, so a request to either one is counted. The counter is atomic
    // because a check may run on another thread, and it is declared before the inventory so that
    // it outlives it.
    AppUpdateChecker::ListUpdates none = [&requests](const QStringList&, const std::atomic<bool>&)
        -> std::expected<QHash<QString, QString>, QString> {
        ++requests;
        return QHash<QString, QString>{};
    };
    AppInventoryController::Dependencies deps;
    deps.reader = reader;
    deps.checker = std::make_shared<AppUpdateChecker>(AppUpdateChecker::Dependencies{nullptr, none, none});
    AppInventoryController inventory(std::move(deps));
    inventory.setEnabled(true);
    inventory.refresh();
    ASSERT_TRUE(waitUntil([&] { return inventory.snapshot().has_value() && !inventory.isScanning(); }))
        << "the scan to end";
    AppInsights::Sources sources;
    sources.dpkgStatus = temporaryFolder() + "/none";
    AppInsights insights(sources);
    FakeNavigation navigation;
    platform::FakeDefaults defaults;
    AppsPageV2 page(AppsPageV2::Dependencies{inventory, insights, navigation, defaults, nullptr, nullptr, {},
                                             "app.talvorn.mac", [] { return now; }});
    page.resize(1000, 900);
    page.show();
    settle();
    // Looks the button up afresh on each call, because the page may replace its controls between
    // two presses. Buttons inside hidden parts of the page do not count.
    auto checkButton = [&page]() -> QPushButton* {
        for (QPushButton* button : page.findChildren<QPushButton*>())
            if (button->text() == "Check for Updates" && button->isVisibleTo(&page))
                return button;
        return nullptr;
    };
    // Asks for a visible box, since a closed one may remain a child of the page for a while.
    auto question = [&page]() -> QMessageBox* {
        for (QMessageBox* box : page.findChildren<QMessageBox*>("updateCheckConfirmation"))
            if (box->isVisible())
                return box;
        return nullptr;
    };
    auto press = [](QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                button->click();
    };
    // The page builds its update control as the inventory's news reaches it, a turn later on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return checkButton() && checkButton()->isEnabled(); })) << "no Check for Updates";
    checkButton()->click();
    QMessageBox* box = question();
    ASSERT_TRUE(box) << "no confirmation after Check for Updates";
    EXPECT_TRUE(box->informativeText().contains("dl.flathub.org")) << box->informativeText().toStdString();
    EXPECT_FALSE(inventory.isCheckingUpdates());
    EXPECT_EQ(requests.load(), 0);
    // A second press shows the same question, not another one.
    checkButton()->click();
    EXPECT_EQ(question(), box);
    press(box, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return !question(); })) << "the question to close";
    EXPECT_FALSE(inventory.isCheckingUpdates());
    EXPECT_EQ(requests.load(), 0);

    settle();
    ASSERT_TRUE(checkButton());
    checkButton()->click();
    ASSERT_TRUE(question());
    // The button states how many apps will be asked about, here the single Flatpak app.
    press(question(), "Check 1 Apps");
    // The lookups answer at once, so the check may be over before this line runs; either a running
    // check or a recorded time proves that it started.
    EXPECT_TRUE(inventory.isCheckingUpdates() || inventory.updatesCheckedAt());
    ASSERT_TRUE(waitUntil([&] { return inventory.updatesCheckedAt().has_value(); }, 30000)) << "the check to end";
    EXPECT_GE(requests.load(), 1);
}

// The Apps page and the Installed Apps view offer a check through the one controller question: while
// apps are still being found, or when no app of the scan has a source to ask, neither page's button
// can be pressed and no confirmation opens; once one can, both can.
TEST(AppsPageTest, BothPagesOfferAnUpdateCheckOnlyWhenOneCanStart) {
    auto reader = std::make_shared<GateReader>();
    // Carries only what the helper sets, with neither an updater nor a package, so there is
    // nothing to ask.
    reader->next.apps = {app("Notes")};
    reader->next.capturedAt = now;
    // One permit for the first scan only. The second scan must then hang until the later release,
    // which keeps the scanning state in place while both buttons are inspected.
    reader->gate.release();
    AppUpdateChecker::ListUpdates none = [](const QStringList&, const std::atomic<bool>&)
        -> std::expected<QHash<QString, QString>, QString> { return QHash<QString, QString>{}; };
    AppInventoryController::Dependencies deps;
    deps.reader = reader;
    deps.checker = std::make_shared<AppUpdateChecker>(AppUpdateChecker::Dependencies{nullptr, none, none});
    AppInventoryController inventory(std::move(deps));
    inventory.setEnabled(true);
    inventory.refresh();
    ASSERT_TRUE(waitUntil([&] { return inventory.snapshot().has_value() && !inventory.isScanning(); })) << "the scan to end";
    AppInsights::Sources sources;
    sources.dpkgStatus = temporaryFolder() + "/none";
    AppInsights insights(sources);
    FakeNavigation navigation;
    platform::FakeDefaults defaults;
    AppsPageV2 page(AppsPageV2::Dependencies{inventory, insights, navigation, defaults, nullptr, nullptr, {},
                                             "app.talvorn.mac", [] { return now; }});
    page.resize(1000, 900);
    page.show();
    AppInventoryView view(AppInventoryView::Dependencies{inventory});
    view.resize(900, 700);
    view.show();
    settle();
    const auto checkButton = [](QWidget& in) -> QPushButton* {
        for (QPushButton* button : in.findChildren<QPushButton*>())
            if (button->text() == "Check for Updates" && button->isVisibleTo(&in))
                return button;
        return nullptr;
    };
    // A button that is missing and one that is disabled both count as not offered.
    const auto offered = [&](QWidget& in) {
        QPushButton* button = checkButton(in);
        return button && button->isEnabled();
    };
    // Both build their update control as the inventory's news reaches them, a turn later on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return checkButton(page) && checkButton(view); })) << "no Check for Updates";
    // A scan whose one app names no update source.
    EXPECT_FALSE(inventory.canCheckForUpdates());
    EXPECT_FALSE(offered(page));
    EXPECT_FALSE(offered(view));
    // Asked directly, past the disabled button, the confirmation still declines to open, and the
    // controller below refuses on its own too.
    EXPECT_FALSE(AppUpdateConfirmation::ask(&page, inventory));
    EXPECT_FALSE(inventory.checkForUpdates());

    InstalledApplication paint = app("Paint", "org.example.Paint");
    paint.updater = AppUpdater::appStore;
    paint.package = "org.example.Paint";
    paint.sourceHint = "Flatpak";
    // Changed between two scans, when no reader is using it; the refresh that follows picks it up.
    reader->next.apps = {paint};
    inventory.refresh();
    ASSERT_TRUE(waitUntil([&] { return inventory.isScanning(); })) << "the second scan to start";
    // The earlier snapshot is still there, but a running scan alone keeps the check from being
    // offered.
    EXPECT_FALSE(offered(page));
    EXPECT_FALSE(offered(view));
    reader->gate.release();
    ASSERT_TRUE(waitUntil([&] { return !inventory.isScanning() && offered(page) && offered(view); }))
        << "both buttons to be offered once a checkable scan is in";
    QMessageBox* box = AppUpdateConfirmation::ask(&page, inventory);
    ASSERT_TRUE(box);
    // Closes the question without starting a check, so no open box is left when the page goes.
    box->reject();
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Under a desktop text size half again as large, a size row of the Largest list still shows whole
// names of a usual length, and its size whole, in the width the page gives it.
TEST(AppRowTest, ALargestRowShowsItsNameAndSizeWholeAtOneAndAHalfTimesTheText) {
    // Declared first, so it is in place before any row is built and outlasts them all.
    const DesktopTextSize large(15);
    AppInventoryController::Dependencies deps;
    deps.reader = std::make_shared<GateReader>();
    // Neither switched on nor refreshed, so the gated reader is not asked; the row merely needs an
    // inventory to refer to.
    AppInventoryController inventory(std::move(deps));
    // One name is a single long word with no space to break at, the other can wrap between its two
    // words.
    for (const QString& name : {QStringLiteral("KTelnetService"), QStringLiteral("Multilingual Keyboard")}) {
        AppRow row(app(name), QStringLiteral("AppImage"), QStringLiteral("312.4 MB"), 0.8, false, inventory, {});
        // As the list lays a row out: its height for the width it is given.
        QWidget list;
        auto* rows = new QVBoxLayout(&list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(&row);
        list.resize(640, rows->heightForWidth(640));
        list.show();
        settle();
        const QList<KitText*> texts = row.findChildren<KitText*>();
        ASSERT_FALSE(texts.isEmpty());
        KitText* shown = texts.first();
        EXPECT_EQ(shown->text(), name);
        EXPECT_FALSE(shown->isTruncated()) << name.toStdString() << " is cut to "
                                           << shown->visibleLines().join(QLatin1Char(' ')).toStdString();
        // A text that is not truncated can still be clipped by a row that is too low, so the
        // height is checked separately.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << name.toStdString() << " has no room for its lines";
        for (const QLabel* label : row.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("312.4 MB")) {
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "the size is cut";
            }
        writeShot(list, QStringLiteral("apps-largest-row-15pt"));
        // Both widgets live on the stack, and the list, declared later, is destroyed first. Left
        // as its child, the row would be deleted by the list and then destroyed again, so it has
        // to leave the layout and its parent here.
        rows->removeWidget(&row);
        row.setParent(nullptr);
    }
}

} // namespace
} // namespace talvorn
