// The places where a user's work crosses from one tool to the next, on the whole model over fakes:
// what quitting drops is said beside the switch that keeps it, a capture reaches the Shelf from its
// card, the tour offers launcher keys no other program holds, and a restart comes back to the page and
// the window size it was left at.

#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/clipboard/cleanpaste/ClipboardPickerSection.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/maintenance/onboarding/MoreSlide.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/maintenance/onboarding/OnboardingStep.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/shell/entry/scenes/ShownTour.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

namespace talvorn::testing {
namespace {

class JourneyCrossingsTest : public AppModelTest {
protected:
    std::unique_ptr<QWidget> page(AppModel& model, TalvornDestination destination) {
        const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), destination);
        if (!row)
            return nullptr;
        std::unique_ptr<QWidget> made(row->make(model, model.router()));
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->show();
        return made;
    }
    // The page a row makes may be the tool's page itself or a column holding it.
    template <typename Page>
    static Page* pageOf(QWidget* shown, const QString& name = {}) {
        if (auto* page = dynamic_cast<Page*>(shown); page && (name.isEmpty() || page->objectName() == name))
            return page;
        return shown->findChild<Page*>(name);
    }
};

// Quitting keeps only the favorites unless the history is kept after a restart: the page says so above
// the history, with the switch, and the switch changes the stored preference.
TEST_F(JourneyCrossingsTest, theClipboardPageSaysWhatQuittingClearsBesideTheSwitchThatKeepsIt) {
    platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    saveEnabled({QStringLiteral("CLIP")});
    auto model = makeModel();
    settle();
    ClipboardController* clipboard = model->clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return clipboard->isReady(); }, 5'000)) << "the saved clipboard is read";
    ASSERT_FALSE(clipboard->preferences().keepsHistoryAfterRestart) << "off by default";
    const std::unique_ptr<QWidget> shown = page(*model, TalvornDestination::clipboard);
    auto* clipboardPage = pageOf<ClipboardPageV2>(shown.get());
    ASSERT_NE(clipboardPage, nullptr);
    V3OptionRow& keep = clipboardPage->keepAfterRestartRow();
    ASSERT_TRUE(keep.isVisibleTo(shown.get()));
    ASSERT_NE(keep.hintText(), nullptr);
    EXPECT_EQ(keep.hintText()->text(), QStringLiteral("Quitting TALVORN clears this history; favorites stay."));
    EXPECT_FALSE(keep.isChecked());

    auto* toggle = qobject_cast<QAbstractButton*>(keep.control());
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    ASSERT_TRUE(waitUntil([&] { return clipboard->preferences().keepsHistoryAfterRestart; }, 5'000))
        << "the switch keeps the history after a restart";
    EXPECT_TRUE(keep.isChecked());
    EXPECT_EQ(keep.hintText()->text(), QStringLiteral("This history comes back after TALVORN restarts."));
}

// A review pauses watching and resumes it after: history is on all the while, and the page behind the
// review does not say it is off.
TEST_F(JourneyCrossingsTest, aPauseForAReviewIsNotShownAsHistoryOff) {
    platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    saveEnabled({QStringLiteral("CLIP")});
    auto model = makeModel();
    settle();
    ClipboardController* clipboard = model->clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return clipboard->isReady(); }, 5'000));
    clipboard->startMonitoring(false);
    ASSERT_TRUE(waitUntil([&] { return clipboard->isMonitoring(); }, 5'000)) << "history is on";
    const std::unique_ptr<QWidget> shown = page(*model, TalvornDestination::clipboard);
    auto* clipboardPage = pageOf<ClipboardPageV2>(shown.get());
    ASSERT_NE(clipboardPage, nullptr);
    const auto historyOffNoteShown = [&] {
        for (const KitText* text : shown->findChildren<KitText*>())
            if (text->text() == ClipboardPickerSection::historyOffNote && text->isVisibleTo(shown.get()))
                return true;
        return false;
    };
    EXPECT_FALSE(historyOffNoteShown());

    clipboard->pauseHistory();
    ASSERT_FALSE(clipboard->isMonitoring());
    ASSERT_TRUE(clipboard->resumesHistory());
    QCoreApplication::processEvents();
    EXPECT_FALSE(historyOffNoteShown()) << "the review's pause is not the user's";
    ASSERT_NE(clipboardPage->historySwitch(), nullptr) << "the header still says history is on";
    EXPECT_TRUE(clipboardPage->historySwitch()->isChecked());

    clipboard->pauseHistoryByUser();
    settle();
    EXPECT_TRUE(historyOffNoteShown()) << "turned off by the user, it says so";
    EXPECT_EQ(clipboardPage->historySwitch(), nullptr);
}

// A new collection is temporary: the Shelf page says what quitting does to the collection things are
// added to, and its switch keeps the items after a restart.
TEST_F(JourneyCrossingsTest, theShelfPageSaysWhatQuittingClearsAndItsSwitchKeepsTheCollection) {
    saveEnabled({QStringLiteral("SHELF")});
    auto model = makeModel();
    settle();
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    ASSERT_TRUE(shelf->isEnabled());
    ASSERT_FALSE(shelf->collections().isEmpty());
    const ShelfCollection inbox = shelf->collections().first();
    ASSERT_FALSE(inbox.keepsItemsAfterRestart);
    const std::unique_ptr<QWidget> shown = page(*model, TalvornDestination::shelf);
    auto* shelfPage = pageOf<ShelfPage>(shown.get(), QStringLiteral("shelfPage"));
    ASSERT_NE(shelfPage, nullptr);
    ASSERT_TRUE(shelfPage->quitNoteLabel()->isVisibleTo(shown.get()));
    EXPECT_EQ(shelfPage->quitNoteLabel()->text(),
              QStringLiteral("Quitting TALVORN clears the items of \u201C%1\u201D.").arg(inbox.name));
    ASSERT_FALSE(shelfPage->keepAfterRestartBox()->isChecked());

    shelfPage->keepAfterRestartBox()->click();
    ASSERT_TRUE(waitUntil([&] { return shelf->collections().first().keepsItemsAfterRestart; }, 5'000))
        << "the collection keeps its items after a restart";
    EXPECT_EQ(shelfPage->quitNoteLabel()->text(),
              QStringLiteral("\u201C%1\u201D keeps its items after restarting TALVORN.").arg(inbox.name));
    EXPECT_TRUE(shelfPage->keepAfterRestartBox()->isChecked());
}

// The card after a screenshot hands the file to the Shelf, switching the Shelf on, and stays.
TEST_F(JourneyCrossingsTest, aCapturesCardPutsItsFileOnTheShelf) {
    platform.screenCapture = std::make_unique<platform::FakeScreenCapture>();
    saveEnabled({QStringLiteral("SHOTS")});
    auto model = makeModel();
    settle();
    CaptureCoordinator* capture = model->capture();
    ASSERT_NE(capture, nullptr);
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    ASSERT_FALSE(shelf->isEnabled());
    ASSERT_TRUE(capture->keepOnShelf) << "the card is given the Shelf";

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("Screenshot 2027-01-01 at 03.00.00.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("89504e470d0a1a0a"));
    }
    CaptureItem item;
    item.path = picture;
    item.kind = CaptureItem::Kind::image;
    item.bytes = 8;
    int closed = 0;
    CaptureCardView::Actions actions;
    actions.close = [&closed] { ++closed; };
    actions.shelf = [capture, picture](std::function<void(std::expected<void, QString>)> done) {
        capture->keepOnShelf(picture, std::move(done));
    };
    CaptureCardView card(item, std::move(actions));
    QAbstractButton* tile = nullptr;
    for (QAbstractButton* each : card.tiles())
        if (each->objectName() == QLatin1String("captureCardShelf"))
            tile = each;
    ASSERT_NE(tile, nullptr) << "the card offers the Shelf";
    tile->click();
    ASSERT_TRUE(waitUntil([&] { return card.onShelf() || !card.copyFailure().isEmpty(); }, 5'000));
    EXPECT_TRUE(card.onShelf()) << card.copyFailure().toStdString();
    EXPECT_TRUE(shelf->isEnabled()) << "the Shelf is switched on for it";
    ASSERT_FALSE(shelf->collections().isEmpty());
    const QList<ShelfItem>& items = shelf->collections().first().items;
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(closed, 0) << "the card stays for the next step";
}

// Openbox holds Alt+Space for its window menu: the tour says, and turning the launcher on gives, keys
// that are free.
TEST_F(JourneyCrossingsTest, theTourOffersLauncherKeysNoOtherProgramHolds) {
    hotKeys->markTaken({49, ShortcutModifiers::option});
    auto model = makeModel();
    settle();
    testing::ShownTour tour(*model);
    ASSERT_NE(tour.view, nullptr);
    auto* more = tour.at<MoreSlide>(OnboardingStep::more);
    ASSERT_NE(more, nullptr);
    MiniFeatureCard* card = more->card(QStringLiteral("Launcher"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->textView()->text(), QStringLiteral("Ctrl+Alt+Space opens apps, files, maths and emoji from anywhere."));

    card->toggle()->click();
    LauncherController& launcher = model->launcher();
    ASSERT_TRUE(launcher.preferences().shortcut.has_value());
    EXPECT_EQ(launcher.preferences().shortcut->displayText(), QStringLiteral("Ctrl+Alt+Space"));
    ASSERT_TRUE(waitUntil([&] { return launcher.shortcutState() != GlobalHotKeyRegistrationState::inactive; }, 5'000));
    EXPECT_EQ(launcher.shortcutState(), GlobalHotKeyRegistrationState::active);
    EXPECT_TRUE(card->noteView()->text().isEmpty()) << "no conflict to warn of";
    EXPECT_TRUE(hotKeys->isGrabbed({49, ShortcutModifiers::control | ShortcutModifiers::option}));
}

// The page left open and a maximised window come back at the next start; a fresh start opens Home.
TEST_F(JourneyCrossingsTest, aRestartComesBackToThePageLeftOpenAndAMaximisedWindow) {
    platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    saveEnabled({QStringLiteral("CLIP")});
    {
        auto model = makeModel();
        settle();
        SceneBridge bridge;
        Scenes scenes(*model, bridge);
        EXPECT_EQ(model->router().destination(), TalvornDestination::home) << "a first start opens Home";
        scenes.openWindow(QStringLiteral("main"));
        ASSERT_EQ(scenes.mainWindows().size(), 1);
        QMainWindow* window = scenes.mainWindows().first();
        model->router().showDestination(TalvornDestination::clipboard);
        window->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
    }
    auto model = makeModel();
    settle();
    SceneBridge bridge;
    Scenes scenes(*model, bridge);
    EXPECT_EQ(model->router().destination(), TalvornDestination::clipboard) << "the page left open";
    scenes.openWindow(QStringLiteral("main"));
    ASSERT_EQ(scenes.mainWindows().size(), 1);
    EXPECT_TRUE(scenes.mainWindows().first()->windowState().testFlag(Qt::WindowMaximized));
}

// A start that applied what the last run kept aside opens Home, where that is said, rather than the
// page left open, which says nothing of it.
TEST_F(JourneyCrossingsTest, aStartThatAppliedWhatWasKeptAsideOpensHome) {
    platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    saveEnabled({QStringLiteral("CLIP")});
    {
        auto model = makeModel();
        settle();
        SceneBridge bridge;
        Scenes scenes(*model, bridge);
        model->router().showDestination(TalvornDestination::clipboard);
        QCoreApplication::processEvents();
    }
    auto model = makeModel();
    settle();
    model->unsavedWork().tell(UnsavedWork::appliedSentence(QStringLiteral("clipboard copies")));
    SceneBridge bridge;
    Scenes scenes(*model, bridge);
    EXPECT_EQ(model->router().destination(), TalvornDestination::home);
}

} // namespace
} // namespace talvorn::testing
