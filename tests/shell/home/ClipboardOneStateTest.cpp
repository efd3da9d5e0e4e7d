/*
 * Puts the clipboard into three faulty or inactive states and checks that the page, the Home tile,
 * Home's attention list and the tray menu agree about each. Every round starts from its own folder
 * and saved settings, builds the model, waits for the load to end, and then builds the surfaces
 * over the one controller. The damaged file and the switched-off setting exist before the model
 * does, while the full disk is raised afterwards, against a running history. The surfaces are read
 * last, once pending events have been delivered.
 */
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/home/HomeAttention.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/tiles/ClipboardTile.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeStatusItems.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/StoreFaults.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <sys/stat.h>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// SCOPED_TRACE prints the value as a number, so a failure marked 0 is the damaged library, 1 the
// switched-off history and 2 the full disk.
enum class Fault { damagedLibrary, switchedOff, fullDisk };

// The words of every label under `widget`, joined: what a user reads there.
QString shownText(const QWidget& widget) {
    // isVisibleTo() asks whether a label would show if `widget` did, so this works on a page that
    // was never shown and still leaves out hidden labels. The texts come grouped by type, not in
    // screen order, so callers should look for a phrase inside one label. The separator keeps
    // phrases from matching across two: "History is" and "off" join as "History is|off".
    QStringList texts;
    for (const KitText* text : widget.findChildren<KitText*>())
        if (text->isVisibleTo(&widget))
            texts.append(text->text());
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget))
            texts.append(label->text());
    return texts.join(u'|');
}

// The review's case: with a damaged library the page said "History is off" and offered a greyed Turn On
// while Home said paused. Each fault is set, and the Clipboard page, Home (its tile and its list) and the
// tray's menu tell the one state the controller and the list of unsaved work give: paused, off, or on with copies
// not saved yet, in the same words.
TEST(ClipboardOneStateTest, ThePageAndHomeTellOneStateForEachFault) {
    for (const Fault fault : {Fault::damagedLibrary, Fault::switchedOff, Fault::fullDisk}) {
        SCOPED_TRACE(int(fault));
        // A new folder for each round keeps the damaged file of the first one away from the next
        // two.
        const QString root = temporaryFolder();
        const platform::Paths paths = platform::Paths::under(root);
        const QString library = paths.applicationSupport + QStringLiteral("/Clipboard/library-v2.json");
        if (fault == Fault::damagedLibrary) {
            // Opening a QFile for writing does not create missing folders, so the library's folder
            // is made first.
            QDir().mkpath(QFileInfo(library).absolutePath());
            QFile file(library);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // A library cut off at 300 bytes, as a full disk or a crash of another writer leaves it.
            file.write(QByteArray(R"({"version":2,"collections":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                  R"("name":"Favorites"}],"entries":[{"id":")")
                           .leftJustified(300, 'x'));
            // Closing writes out what is buffered, so the whole damaged file is on disk before the
            // model is built. The mode set next lets only the owner read and write it.
            file.close();
            ::chmod(QFile::encodeName(library).constData(), 0600);
        }
        ClipboardPreferences preferences;
        preferences.keepsHistoryAfterRestart = true;
        // The history switch is stored as true for the damaged library as well, so "paused" there
        // can't be confused with a history the user turned off.
        const QVariantMap saved{{ClipboardPreferences::defaultsKey, preferences.toJson()},
                                {ClipboardController::historyOnKey, fault != Fault::switchedOff}};
        platform::FakePasteboard* board = nullptr;
        SceneTestModel app(std::nullopt, saved, [&](platform::Platform& platform) {
            // Points the model at the same paths `library` was derived from; otherwise it would
            // not meet the file written above.
            platform.paths = paths;
            auto pasteboard = std::make_unique<platform::FakePasteboard>();
            // Taken before ownership moves to the platform. The full-disk round uses it to place a
            // copy on the clipboard, while `app` is still alive.
            board = pasteboard.get();
            platform.pasteboard = std::move(pasteboard);
        });
        app.model->setModuleEnabled(TalvornModule::clipboard, true);
        ASSERT_NE(app.model->clipboard(), nullptr);
        // Home is on screen before the saved clipboard is read: its tile hears the outcome of the load.
        ClipboardTile early(app.model->clipboard(), false, [] { return QDateTime::currentDateTimeUtc(); });
        // Waits for the load to finish, so the surfaces built below start from its outcome, unlike
        // `early`, which has to be told of it.
        ASSERT_TRUE(waitUntil([&] { return !app.model->clipboard()->isBusy(); }, 10000));
        ClipboardController& clipboard = *app.model->clipboard();

        // Goes through the table of destination pages, so the row's own make function is tested
        // along with the page. The caller owns the widget it returns.
        const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::clipboard);
        ASSERT_NE(row, nullptr);
        std::unique_ptr<QWidget> made(row->make(*app.model, app.model->router()));
        auto* page = dynamic_cast<ClipboardPageV2*>(made.get());
        ASSERT_NE(page, nullptr);
        ClipboardTile tile(&clipboard, false, [] { return QDateTime::currentDateTimeUtc(); });
        // The callback answers true for each destination it is asked about.
        HomeAttention attention(*app.model, app.model->router(), [](TalvornDestination) { return true; });
        SceneBridge bridge;
        platform::FakeStatusItems items;
        StatusItemController tray(*app.model, bridge, &items, nullptr);
        // Walks the menu rows anew on each call and returns the first title with the prefix, or an
        // empty string when there is none. Both the full-disk case and the closing check use it.
        const auto trayUnsaved = [&tray] {
            for (const StatusItemController::MenuRow& row : tray.menuRows())
                if (row.title.startsWith(QStringLiteral("Not saved yet: ")))
                    return row.title;
            return QString();
        };

        // Declared outside the if so that the fault lasts through the checks below. It is
        // destroyed at the end of the round, before the surfaces and the model, which were
        // declared earlier.
        std::optional<StoreFaultScope> full;
        if (fault == Fault::fullDisk) {
            // The order matters: history is running, then the disk is full, then a copy is made.
            // With the fault raised after the copy, the save could succeed and nothing would be
            // left unsaved.
            ASSERT_TRUE(waitUntil([&] { return clipboard.isMonitoring(); }, 5000));
            full.emplace(StoreFault::fullDisk, QFileInfo(library).absolutePath(), library);
            board->copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("UTF8_STRING"), QByteArray("kept in memory")}}});
            // Reads the clipboard now instead of waiting for the controller to look by itself.
            clipboard.pollPasteboard();
            // Both conditions are needed: the failure has been reported and no work is still
            // running that could change the state under the checks.
            ASSERT_TRUE(waitUntil([&] { return clipboard.unsavedHistory().has_value() && !clipboard.isBusy(); }, 5000));
        }
        // Delivers updates still queued for the surfaces before their words are read.
        QCoreApplication::processEvents();

        // Without a header this is an empty string, which fails the "contains" expectation in each
        // case below.
        const QString header = page->header() ? shownText(*page->header()) : QString();
        switch (fault) {
        case Fault::damagedLibrary:
            EXPECT_TRUE(header.contains(QStringLiteral("History is paused"))) << header.toStdString();
            EXPECT_FALSE(header.contains(QStringLiteral("History is off"))) << header.toStdString();
            EXPECT_EQ(page->turnOnButton(), nullptr) << "a Turn On that could not get past the damage";
            EXPECT_EQ(tile.status(), QStringLiteral("History is paused"));
            EXPECT_EQ(early.status(), QStringLiteral("History is paused")) << "the tile shown before the load";
            break;
        case Fault::switchedOff:
            EXPECT_TRUE(header.contains(QStringLiteral("History is off"))) << header.toStdString();
            ASSERT_NE(page->turnOnButton(), nullptr);
            EXPECT_TRUE(page->turnOnButton()->isEnabled());
            EXPECT_EQ(tile.status(), QStringLiteral("History is off"));
            EXPECT_EQ(early.status(), QStringLiteral("History is off")) << "the tile shown before the load";
            break;
        case Fault::fullDisk: {
            EXPECT_TRUE(header.contains(QStringLiteral("History is on"))) << header.toStdString();
            // One item was copied in this round, so the tile has to count it as 1 although it
            // never reached the disk.
            EXPECT_TRUE(tile.status().startsWith(QStringLiteral("1 copy"))) << tile.status().toStdString();
            ASSERT_FALSE(page->unsavedStrip().isHidden()) << "the page never said the copy is not saved";
            DSStatusStrip* home = nullptr;
            // Finds Home's entry by object name, which leaves the wording free to be compared with
            // the page's afterwards.
            for (DSStatusStrip* strip : attention.strips())
                if (strip->objectName() == QStringLiteral("clipboardUnsaved"))
                    home = strip;
            ASSERT_NE(home, nullptr) << "Home never listed the unsaved copy";
            EXPECT_EQ(home->text(), page->unsavedStrip().text()) << "two surfaces, two sentences";
            EXPECT_TRUE(home->text().startsWith(QStringLiteral("Your latest clipboard copies are not saved yet: ")))
                << home->text().toStdString();
            // The dereference relies on the wait above, which ended only once unsavedHistory()
            // held a value.
            EXPECT_TRUE(home->text().contains(*clipboard.unsavedHistory())) << "the store's own cause";
            EXPECT_FALSE(page->messageText().isVisibleTo(page)) << "the same cause said twice on the page";
            EXPECT_EQ(trayUnsaved(), QStringLiteral("Not saved yet: clipboard copies · Try Again"));
            break;
        }
        }
        // The opposite check for the other two states: paused or off must not be reported as
        // unsaved copies on the page, in the tray or on Home.
        if (fault != Fault::fullDisk) {
            EXPECT_TRUE(page->unsavedStrip().isHidden());
            EXPECT_TRUE(trayUnsaved().isEmpty());
            for (DSStatusStrip* strip : attention.strips())
                EXPECT_NE(strip->objectName(), QStringLiteral("clipboardUnsaved"));
        }
    }
}

} // namespace
} // namespace talvorn
