/*
 * Tests recording in the capture page, the options view, the capture bar and the picking overlay.
 * The page tests run a real recording controller on a scripted engine, so a click on a target goes
 * through page and coordinator to the controller, and the test reads the result from labels,
 * preferences and files. Preferences in the coordinator are the shared state that page, bar and
 * options both write and follow. The page checks for left drafts when it appears, so tests wait
 * for that check to end before they start a recording. The tests at the end need no page and build
 * their view straight on a coordinator or a fake screen.
 */
#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/editor/CaptureEditorWindow.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/library/CaptureThumbnails.h"
#include "TALVORN/capture/page/CaptureItemTile.h"
#include "TALVORN/capture/page/CaptureLibraryBrowser.h"
#include "TALVORN/capture/page/CaptureModePanel.h"
#include "TALVORN/capture/page/CapturePageV2.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "tests/capture/page/CaptureFixtureFolder.h"
#include "tests/capture/page/CapturePageShown.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The order matters: a mode's position here is used as its segment in the picker, so video is
// segment 1.
const QList<CaptureMode> allModes{CaptureMode::screenshot, CaptureMode::video, CaptureMode::text};

// The page over the fixture folder with a real recording controller on a scripted engine.
class CapturePageRecordingTest : public ::testing::Test {
protected:
    CapturePageRecordingTest() : fixture(4, 1) {
        // With a single display listed, the Screen target has nothing to choose between and starts
        // without a pick.
        engine->listed = {ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"),
                                                           QStringLiteral("Fake"), 1440, 900)};
        // Only the path is set here. A test that wants drafts to be found has to create the folder
        // before `make`.
        drafts = fixture.folder + QStringLiteral("/.drafts");
        // Looks the controller up at each call, so the coordinator gets null before `make` and the
        // new controller after a second `make`.
        fixture.coordinator->recording = [this] { return recording.get(); };
        fixture.coordinator->enable = [this](TalvornModule module) {
            if (module == TalvornModule::screenRecording)
                recording->setEnabled(true);
        };
        // Counts the request in place of reading text from the screen.
        fixture.coordinator->readTextOfArea = [this] { ++textReadings; };
    }

    // The controller comes first because the page keeps a plain pointer to it. A second call
    // replaces the controller, so the old page has to be reset before that.
    void make(QList<CaptureMode> modes = allModes) {
        recording = std::make_unique<ScreenRecordingController>(ScreenRecordingController::Dependencies{
            engine, std::make_shared<ScreenRecordingFileStore>(*ops, drafts), ops, false});
        recording->setEnabled(true);
        CapturePageV2::Dependencies dependencies{*fixture.coordinator, fixture.defaults};
        dependencies.modes = std::move(modes);
        dependencies.recording = recording.get();
        page = testing::showCapturePage(fixture, std::move(dependencies));
        ASSERT_TRUE(page) << "the fixture folder was not listed";
    }

    CaptureModePanel& panel() { return page->modePanel(); }
    // Keeps what stands before the first ", " of the accessible name: "Area, more" gives "Area",
    // and a name without that separator stays whole.
    QStringList targetTitles() {
        QStringList titles;
        for (QAbstractButton* target : page->targets())
            titles.append(target->accessibleName().section(QStringLiteral(", "), 0, 0));
        return titles;
    }
    // Waits for both the task and the phase, since work such as the draft check has to be over
    // before the next step. The result has to be checked: false means that the controller was
    // still busy at the limit.
    bool idle() {
        return testing::waitUntil([&] { return !recording->task() && recording->phase() == ScreenRecordingController::Phase::idle; }, 10000);
    }

    CaptureFixtureFolder fixture;
    std::shared_ptr<FileOpsLinux> ops = std::make_shared<FileOpsLinux>();
    // Shared with the controller, so a test can change what the engine reports while a recording
    // runs.
    std::shared_ptr<testing::ScriptedRecordingCapture> engine = std::make_shared<testing::ScriptedRecordingCapture>();
    QString drafts;
    std::unique_ptr<ScreenRecordingController> recording;
    // Declared after `recording`, so the page goes first and its pointer to the controller stays
    // valid until then.
    std::unique_ptr<CapturePageV2> page;
    int textReadings = 0;
};

// Code and label are given separately and nothing checks that they agree. The modifiers are fixed,
// so label "2" shows as the caps Ctrl, Shift, 2.
KeyboardShortcut key(quint32 code, const QString& label) {
    KeyboardShortcut shortcut;
    shortcut.keyCode = code;
    shortcut.keyLabel = label;
    shortcut.modifiers = ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::shift);
    return shortcut;
}

TEST_F(CapturePageRecordingTest, EachModeShowsItsTargetsShortcutsAndAidsAndTheChoiceIsRemembered) {
    // Only area, scrolling and text get a shortcut here. That is why, in the cases below, Area and
    // Scrolling carry caps in screenshot mode and Window and Screen do not, and why no video
    // target has them.
    fixture.coordinator->setShortcut(key(18, QStringLiteral("1")), CaptureShortcutAction::area);
    fixture.coordinator->setShortcut(key(21, QStringLiteral("4")), CaptureShortcutAction::scrolling);
    fixture.coordinator->setShortcut(key(22, QStringLiteral("6")), CaptureShortcutAction::text);
    make();
    ASSERT_NE(panel().picker(), nullptr);
    EXPECT_EQ(panel().picker()->titles(), (QStringList{"Screenshot", "Video", "Text"}));
    struct Case {
        CaptureMode mode;
        QStringList targets;
        // Which targets carry key caps.
        QList<bool> caps;
        bool screenshotAids;
        bool recordingAids;
        QString subtitle;
    };
    const QList<Case> cases{
        {CaptureMode::screenshot, {"Area", "Window", "Screen", "Scrolling"}, {true, false, false, true}, true, false,
         QStringLiteral("Pick what to capture, then point at it on the screen.")},
        {CaptureMode::video, {"Area", "Window", "Screen"}, {false, false, false}, false, true,
         QStringLiteral("Pick what to record. Stop it from the bar at the top.")},
        {CaptureMode::text, {"Select Text"}, {true}, false, false, QStringLiteral("The text is copied, ready to paste.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CaptureModePanel::title(c.mode).toStdString());
        // The picker is what the user clicks: the segment of the mode.
        const int index = int(allModes.indexOf(c.mode));
        QTest::mouseClick(panel().picker(), Qt::LeftButton, {}, panel().picker()->segmentRect(index).center().toPoint());
        EXPECT_EQ(page->mode(), c.mode);
        EXPECT_EQ(fixture.coordinator->preferences().lastMode, c.mode) << "the bar opens in the mode last used";
        EXPECT_EQ(targetTitles(), c.targets);
        QList<bool> caps;
        // A key cap is the choice's accessory, so a null accessory means no shortcut is shown. The
        // cast relies on each target being a V2BigChoice.
        for (QAbstractButton* target : page->targets())
            caps.append(static_cast<V2BigChoice*>(target)->accessory() != nullptr);
        EXPECT_EQ(caps, c.caps);
        // Lets the pending layout run first; the heights checked next would otherwise still be
        // those from before the mode changed.
        QApplication::processEvents();
        for (QAbstractButton* target : page->targets())
            EXPECT_TRUE(target->isVisibleTo(page.get()) && target->height() >= V2BigChoice::minimumHeight)
                << target->accessibleName().toStdString() << " is not laid out";
        EXPECT_EQ(panel().screenshotAids()->isVisibleTo(page.get()), c.screenshotAids);
        EXPECT_EQ(panel().recordingAids()->isVisibleTo(page.get()), c.recordingAids);
        EXPECT_EQ(panel().subtitleLine()->text(), c.subtitle);
    }
    // A target reads the mode at the click: Select Text reads an area, Video's Screen asks for a screen.
    page->targets().at(0)->click();
    // The loop ended in text mode, whose one target is Select Text, so this single click must give
    // exactly one reading.
    EXPECT_EQ(textReadings, 1);
    QTest::mouseClick(panel().picker(), Qt::LeftButton, {}, panel().picker()->segmentRect(1).center().toPoint());
    ASSERT_TRUE(idle()) << "the draft check of the page's appearance did not end";
    page->targets().at(1)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !fixture.asked.isEmpty(); }, 5000)) << "Video's Window target asked for nothing";
    EXPECT_EQ(fixture.asked.last(), CaptureTarget::window);
    // The request for a window may leave work running in the controller. It has to end here,
    // because the second `make` below destroys that controller.
    ASSERT_TRUE(idle());
    testing::writeShot(*page, QStringLiteral("capture-page-video"));

    // A page built again opens in the remembered mode.
    page.reset();
    // The old page is already gone at this point, as `make` replaces the controller it pointed to.
    // The mode survives because the preferences belong to the coordinator in `fixture`, which both
    // pages share.
    make();
    EXPECT_EQ(page->mode(), CaptureMode::video);
    EXPECT_EQ(panel().picker()->currentIndex(), 1);
}

// Each chip is checked against four things: the preference it writes, its selected state, its
// symbol and its tooltip. The chip pointers are held through all the clicks, so the chips have to
// be updated in place and not rebuilt when a preference changes.
TEST_F(CapturePageRecordingTest, TheRecordingChipsFlipTheirPreferencesAndTheSummaryFollowsTheOptions) {
    make();
    page->setMode(CaptureMode::video);
    const QList<DSChip*> chips = panel().recordingChips();
    // An assertion and not an expectation, since the code below indexes the list up to 5.
    ASSERT_EQ(chips.size(), 6);
    QStringList titles;
    for (DSChip* chip : chips)
        titles.append(chip->text());
    EXPECT_EQ(titles, (QStringList{"Microphone", "Desktop sound", "Camera bubble", "Clicks", "Keys", "Timer"}));
    // Ties a chip's position to the preference it flips. Microphone and sound change their symbol
    // with the state, while the other three show the same one on and off and differ only in
    // selection and tooltip.
    struct Case {
        int chip;
        std::function<bool(const CapturePreferences&)> field;
        std::optional<QString> symbolOn;
        std::optional<QString> symbolOff;
    };
    const QList<Case> cases{
        {0, [](const CapturePreferences& p) { return p.microphone; }, "mic.fill", "mic.slash"},
        {1, [](const CapturePreferences& p) { return p.systemAudio; }, "speaker.wave.2.fill", "speaker.slash"},
        {2, [](const CapturePreferences& p) { return p.cameraBubble; }, "person.crop.circle", "person.crop.circle"},
        {3, [](const CapturePreferences& p) { return p.showsClicks; }, "cursorarrow.click.2", "cursorarrow.click.2"},
        {4, [](const CapturePreferences& p) { return p.showsKeystrokes; }, "keyboard", "keyboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(chips[c.chip]->text().toStdString());
        // Two rounds test both directions whatever the starting value, and leave the preference as
        // it was. The summary line further down is thus read with these five switches unchanged.
        for (int round = 0; round < 2; ++round) {
            const bool before = c.field(fixture.coordinator->preferences());
            chips[c.chip]->click();
            const bool after = c.field(fixture.coordinator->preferences());
            EXPECT_NE(after, before);
            EXPECT_EQ(chips[c.chip]->isSelected(), after);
            EXPECT_EQ(chips[c.chip]->symbol(), after ? c.symbolOn : c.symbolOff);
            EXPECT_EQ(chips[c.chip]->toolTip(), chips[c.chip]->text() + (after ? " is on" : " is off"));
        }
    }
    // Both modes share one timer, and a stored value outside the cycle gives 0.
    chips[5]->click();
    // One click on the recording chip takes the timer to 3, and the first screenshot chip must
    // show it although nobody touched that chip.
    EXPECT_EQ(fixture.coordinator->preferences().timer, 3);
    EXPECT_EQ(page->screenshotChips().at(0)->text(), QStringLiteral("3 s timer"));
    EXPECT_EQ(CaptureModePanel::nextTimer(7), 0);

    // This first text rests on the preferences the fixture starts with: sharp quality, 60 frames
    // and 30 minutes.
    EXPECT_EQ(panel().recordingSummaryLine()->text(),
              QStringLiteral("Sharp: full screen resolution · 60 fps · stops after 30 min. Change it in Options."));
    // Changes the values behind the page's back, through the coordinator. The line must follow
    // without a new page or a change of mode.
    fixture.coordinator->updatePreferences([](CapturePreferences& p) {
        p.videoQuality = CaptureVideoQuality::standard;
        p.framesPerSecond = 30;
        p.maximumMinutes = 5;
    });
    EXPECT_EQ(panel().recordingSummaryLine()->text(),
              QStringLiteral("Compatible: up to 1080p · 30 fps · stops after 5 min. Change it in Options."));
    EXPECT_FALSE(panel().unsupportedLine()->isVisibleTo(page.get()));

    // The screenshot chips: Open editor is one of them and writes its preference.
    page->setMode(CaptureMode::screenshot);
    // Position 3 is used below and in the editor test, so a chip put in front of Open editor
    // breaks both.
    ASSERT_EQ(page->screenshotChips().size(), 4);
    EXPECT_EQ(page->screenshotChips().at(3)->text(), QStringLiteral("Open editor"));
    page->screenshotChips().at(3)->click();
    EXPECT_TRUE(fixture.coordinator->preferences().opensEditor);
    EXPECT_TRUE(static_cast<DSChip*>(page->screenshotChips().at(3))->isSelected());
}

TEST_F(CapturePageRecordingTest, ADesktopThatCannotRecordSaysSoAndKeepsTheTargets) {
    // Set before `make`, so the controller and the page are built on an engine that already says
    // no.
    engine->supported = false;
    make();
    page->setMode(CaptureMode::video);
    QApplication::processEvents();
    EXPECT_TRUE(panel().unsupportedLine()->isVisibleTo(page.get()));
    // The targets stay in place and enabled; only the line above them tells the user that
    // recording will not work.
    EXPECT_EQ(page->targets().size(), 3);
    for (QAbstractButton* target : page->targets())
        EXPECT_TRUE(target->isEnabled());
}

TEST_F(CapturePageRecordingTest, TheRecordingRowShowsWhileRecordingInEveryModeAndStopAndSaveSavesIt) {
    make();
    // The page came on screen and checked for drafts; the check must end before a recording can start.
    ASSERT_TRUE(idle());
    // The row depends on the recording and not on the mode, so it is read before, during and after
    // a recording and across mode changes.
    EXPECT_FALSE(panel().recordingRow()->isVisibleTo(page.get()));
    // Video's Screen target on the one display records it at once.
    page->setMode(CaptureMode::video);
    // Position 2 is Screen in video mode. The click only starts the work, and the phase turns to
    // recording later, while events are processed.
    page->targets().at(2)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return recording->phase() == ScreenRecordingController::Phase::recording; }, 10000))
        << recording->message().value_or(QString()).toStdString();
    page->setMode(CaptureMode::screenshot);
    QApplication::processEvents();
    EXPECT_TRUE(panel().recordingRow()->isVisibleTo(page.get())) << "a recording shows its row in screenshot mode too";
    EXPECT_EQ(panel().recordingLabel()->text(), QStringLiteral("Recording · 0:00"));
    // The label drops the fraction: 65.9 seconds are 65 whole ones, shown as 1:05, where rounding
    // would give 1:06. Calling `tick` by hand brings the new time in without waiting for it to
    // pass.
    engine->reported.seconds = 65.9;
    recording->tick(fixture.coordinator->preferences().maximumMinutes);
    EXPECT_EQ(panel().recordingLabel()->text(), QStringLiteral("Recording · 1:05"));
    page->setMode(CaptureMode::text);
    EXPECT_TRUE(panel().recordingRow()->isVisibleTo(page.get()));
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-recording"));

    panel().stopButton()->click();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(recording->output()) << recording->message().value_or(QString()).toStdString();
    // The drafts folder lies inside the fixture folder, so a file that was still a draft would
    // have `.drafts` or a folder below it as its directory and fail here.
    EXPECT_EQ(QFileInfo(recording->output()->url.toLocalFile()).dir(), QDir(fixture.folder)) << "Stop & Save kept the file";
    EXPECT_TRUE(QFileInfo::exists(recording->output()->url.toLocalFile()));
    EXPECT_FALSE(panel().recordingRow()->isVisibleTo(page.get()));
    // The saved recording comes back as its after-capture card; a notice that tells of something done
    // carries a check mark, a failure's a warning sign.
    ASSERT_TRUE(testing::waitUntil([&] { return fixture.coordinator->cardPanel() != nullptr; }, 5000)) << "no card after saving";
    auto* card = fixture.coordinator->cardPanel()->findChild<CaptureCardView*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QFileInfo(card->item().path).fileName(), QFileInfo(recording->output()->url.toLocalFile()).fileName());
    // The second argument marks the notice as good news and gives the check mark. Left out, as in
    // the next call, it gives the warning sign.
    fixture.coordinator->showNotice(QStringLiteral("Recording saved."), true);
    auto* notice = fixture.coordinator->cardPanel()->findChild<CaptureNoticeView*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->symbol(), QStringLiteral("checkmark.circle.fill"));
    fixture.coordinator->showNotice(QStringLiteral("That window or display can't be recorded. Pick another one."));
    // Looked up again, because the view found for the first notice need not be the one that shows
    // the second.
    notice = fixture.coordinator->cardPanel()->findChild<CaptureNoticeView*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
}

TEST_F(CapturePageRecordingTest, KeptDraftsShowTheirCardAfterTheEditorsAndItShowsTheirFolder) {
    // A run that was killed left its draft behind.
    ASSERT_TRUE(QDir().mkpath(drafts + QStringLiteral("/draft-1")));
    // The drafts folder is private to the user, as the recorder makes it.
    ASSERT_TRUE(QFile::setPermissions(drafts, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The draft has to exist before `make`, as the check runs when the page appears. Its content
    // is no playable video, and the page must still offer it: a draft cut off by a kill is kept
    // all the same.
    QFile left(drafts + QStringLiteral("/draft-1/recording.mp4"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("partial");
    left.close();
    make();
    ASSERT_TRUE(idle());
    // Searches the page's current cards at each call and gives null when there is none. A stored
    // pointer would not do, since the card comes and goes with the drafts.
    const auto card = [&]() -> QAbstractButton* {
        for (QAbstractButton* tool : page->toolCards())
            if (tool->accessibleName() == QStringLiteral("Recording Drafts"))
                return tool;
        return nullptr;
    };
    ASSERT_NE(card(), nullptr) << "the appearance's draft check found nothing";
    // The drafts card has to come after the editors' cards, so it must be the last one.
    EXPECT_EQ(page->toolCards().last(), card());
    EXPECT_EQ(page->draftsFolder(), QDir::cleanPath(drafts));
    EXPECT_EQ(recording->message(), QStringLiteral("Recording drafts are kept on this computer. Review them in the file manager."));
    QScrollArea* scroll = page->page().scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-recording-drafts"));
    card()->click();
    // Comparing the whole list also proves that the click revealed one folder once, and that it
    // was the drafts folder itself and not `draft-1` in it.
    EXPECT_EQ(fixture.revealed, QStringList{QDir::cleanPath(drafts)});

    // Once the drafts are gone, the next appearance takes the card away.
    ASSERT_TRUE(QDir(drafts + QStringLiteral("/draft-1")).removeRecursively());
    // Only `draft-1` was removed, so the drafts folder is still there but empty, and that must
    // count as no drafts. Hiding and showing the page makes it appear again, which runs the check
    // again.
    page->hide();
    page->show();
    ASSERT_TRUE(idle());
    QApplication::processEvents();
    EXPECT_EQ(card(), nullptr);
}

TEST_F(CapturePageRecordingTest, TheLibrarysMenuChipsShowTheirChevronAndTheOthersDoNot) {
    make();
    QStringList menus;
    for (DSChip* chip : page->browser().findChildren<DSChip*>())
        if (chip->opensMenu())
            menus.append(chip->text());
    // `findChildren` follows the widget tree, so sorting keeps the comparison free of the layout
    // order.
    menus.sort();
    EXPECT_EQ(menus, (QStringList{"Collection", "Collections", "Newest first"}));
}

TEST_F(CapturePageRecordingTest, TheBarButtonCarriesItsShortcutsKeyCapsInsideItsLabel) {
    // Cleared first, so that the width measured below is that of the button without caps, whatever
    // shortcut the fixture starts with.
    fixture.coordinator->setShortcut(std::nullopt, CaptureShortcutAction::bar);
    make();
    auto* bar = static_cast<KitBorderedButton*>(page->barButton());
    const int plainWidth = bar->sizeHint().width();
    EXPECT_EQ(page->barKeys(), nullptr);
    fixture.coordinator->setShortcut(key(19, QStringLiteral("2")), CaptureShortcutAction::bar);
    QApplication::processEvents();
    QWidget* caps = page->barKeys();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->parentWidget(), bar);
    EXPECT_EQ(static_cast<KeyCaps*>(caps)->parts(), (QStringList{"Ctrl", "Shift", "2"}));
    // The button's own size hint has to count the caps and the gap before them. Otherwise a layout
    // would give it too little room and the caps would cover the label.
    EXPECT_GE(bar->sizeHint().width(), plainWidth + KitBorderedButton::accessorySpacing + caps->sizeHint().width());
    EXPECT_TRUE(bar->rect().contains(caps->geometry())) << "the caps stand inside the button";
    // A click on the caps is a click on the button: the bar opens.
    QTest::mouseClick(bar, Qt::LeftButton, {}, caps->geometry().center());
    // The click was given in the button's coordinates. The caps' geometry fits that because their
    // parent is the button, as checked above.
    EXPECT_NE(fixture.coordinator->barPanel(), nullptr);
    fixture.coordinator->closeBar();
    fixture.coordinator->setShortcut(std::nullopt, CaptureShortcutAction::bar);
    EXPECT_EQ(page->barKeys(), nullptr);
    // Exactly the first width, so no gap stays behind when the caps are removed.
    EXPECT_EQ(bar->sizeHint().width(), plainWidth);
}

TEST_F(CapturePageRecordingTest, ASavedRecordingShowsItsFirstFrameAndLengthOnItsTileAndItsCard) {
    const QString clip = fixture.path(QStringLiteral("Screen Recording.mp4"));
    // The clip is written before `make`, so it is already in the folder when the page lists it.
    testing::RecordingFixture made;
    made.width = 160;
    made.height = 90;
    made.seconds = 3;
    const auto written = testing::writeRecordingFixture(clip, made);
    ASSERT_TRUE(written) << written.error().toStdString();
    make();
    // Gives the tile for a path or null. It is called anew on each poll, so a tile that is
    // replaced while its picture loads is still found.
    const auto tileOf = [&](const QString& path) -> CaptureItemTile* {
        for (CaptureItemTile* tile : page->browser().tiles())
            if (tile->item().path == path)
                return tile;
        return nullptr;
    };
    ASSERT_NE(tileOf(clip), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return tileOf(clip)->thumbnail().has_value(); }, 15000)) << "the recording's tile has no picture";
    const QImage still = *tileOf(clip)->thumbnail();
    // Compares the ratio and not the size, as the picture may be scaled: 200 by 112 gives 1.786
    // against 1.778, well within 0.05.
    EXPECT_NEAR(double(still.width()) / still.height(), 160.0 / 90.0, 0.05) << "the first frame keeps the recording's shape";
    // A file named .mp4 that holds no recording keeps the placeholder.
    CaptureItemTile* fake = tileOf(fixture.path(QStringLiteral("Clip 01.mp4")));
    ASSERT_NE(fake, nullptr);
    // Asks the reader directly. A tile without a picture proves nothing, since the picture might
    // just not have been loaded yet.
    EXPECT_FALSE(CaptureThumbnails::readRecording(fake->item().path, QSize(200, 100)).has_value());

    fixture.coordinator->showCard(tileOf(clip)->item());
    auto* card = fixture.coordinator->cardPanel()->findChild<CaptureCardView*>();
    ASSERT_NE(card, nullptr);
    // Picture and length are separate values that may arrive at different times, so the wait
    // covers both before the length is read.
    ASSERT_TRUE(testing::waitUntil([&] { return card->hasThumbnail() && card->duration().has_value(); }, 15000))
        << "the recording's card has no picture or length";
    // The length may differ a little from the 3 seconds asked for, so anything from 2.8 to 3.2
    // passes.
    EXPECT_NEAR(*card->duration(), 3.0, 0.2);
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-card-recording-frame"));
}

TEST_F(CapturePageRecordingTest, WithOpenEditorOnANewScreenshotGoesToTheEditorInsteadOfTheCard) {
    make();
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "Open editor on" : "Open editor off");
        // Clicks only if the preference differs from what this round needs, so the starting value
        // does not matter.
        if (fixture.coordinator->preferences().opensEditor != opens)
            page->screenshotChips().at(3)->click();
        QString path;
        // The lambda writes into `path`, which lives for one round, so the connection is cut below
        // before the round ends.
        const auto watch = QObject::connect(fixture.coordinator.get(), &CaptureCoordinator::captureSaved, page.get(),
                                            [&path](const CaptureItem& item) { path = item.path; });
        page->setMode(CaptureMode::screenshot);
        page->targets().at(2)->click(); // Screen, on the one display: no pick needed
        ASSERT_TRUE(testing::waitUntil([&] {
            // Each poll moves the fixture's clock on by 300 ms, so waits that run on that clock
            // pass without real time going by.
            fixture.clock.advance(std::chrono::milliseconds(300));
            return !path.isEmpty() && !fixture.coordinator->busy();
        }, 10000)) << "the screenshot was not saved";
        QObject::disconnect(watch);
        CaptureEditorWindow* editor = fixture.coordinator->editors().window(path);
        // The new screenshot goes to one place only: with the preference on there is an editor and
        // no card, with it off a card and no editor.
        EXPECT_EQ(editor != nullptr, opens);
        EXPECT_EQ(fixture.coordinator->cardPanel() != nullptr, !opens);
        if (editor)
            editor->close();
        // Without this the card of the first round would still be there in the second, where none
        // is expected.
        fixture.coordinator->dismissCard();
    }
}

// Each control is worked as a user would and then read back from the coordinator, and one change
// takes the opposite way, from the coordinator to the view.
TEST(CaptureOptionsRecordingTest, EverySwitchAndMenuOfWhatFollowsAndOfRecordingWritesItsPreference) {
    CaptureFixtureFolder fixture(1, 0);
    CaptureOptionsView options(*fixture.coordinator);
    // Pointers to members serve twice: they find the switch in the view and read the same field
    // from the preferences, so a switch tied to the wrong field shows up.
    const QList<bool CapturePreferences::*> switches{
        &CapturePreferences::opensEditor,    &CapturePreferences::showsClicks,  &CapturePreferences::showsKeystrokes,
        &CapturePreferences::systemAudio,    &CapturePreferences::microphone,   &CapturePreferences::cameraBubble,
        &CapturePreferences::showsTalvorn,   &CapturePreferences::copiesScreenshots,
    };
    for (bool CapturePreferences::*field : switches) {
        QAbstractButton* box = options.toggleFor(field);
        ASSERT_NE(box, nullptr);
        SCOPED_TRACE(box->text().toStdString());
        const bool before = fixture.coordinator->preferences().*field;
        EXPECT_EQ(box->isChecked(), before);
        box->click();
        EXPECT_EQ(fixture.coordinator->preferences().*field, !before);
        EXPECT_EQ(box->isChecked(), !before);
    }
    // QComboBox emits `activated` only for a user's choice, not for `setCurrentIndex`, so the
    // signal is sent by hand. A value that is not in the list gives index -1, which clears the
    // selection.
    const auto choose = [](QComboBox* picker, const QVariant& value) {
        picker->setCurrentIndex(picker->findData(value));
        emit picker->activated(picker->currentIndex());
    };
    choose(options.qualityPicker(), rawValue(CaptureVideoQuality::standard));
    EXPECT_EQ(fixture.coordinator->preferences().videoQuality, CaptureVideoQuality::standard);
    EXPECT_EQ(options.frameRateControl()->titles(), QStringList({"60 fps", "30 fps"}));
    // Index 1 is the second title, 30 fps. No signal is sent by hand here: setting the index must
    // write the preference itself.
    options.frameRateControl()->setCurrentIndex(1);
    EXPECT_EQ(fixture.coordinator->preferences().framesPerSecond, 30);
    EXPECT_EQ(options.stopAfterPicker()->count(), 4);
    choose(options.stopAfterPicker(), 60);
    EXPECT_EQ(fixture.coordinator->preferences().maximumMinutes, 60);
    // A change made elsewhere (the mode panel's chip) shows here at once.
    fixture.coordinator->updatePreferences([](CapturePreferences& p) { p.microphone = !p.microphone; });
    EXPECT_EQ(options.toggleFor(&CapturePreferences::microphone)->isChecked(), fixture.coordinator->preferences().microphone);
    // Hints wrap at this width: the rows' heights follow it, and no row is squeezed.
    options.resize(620, options.heightForWidth(620));
    options.show();
    QApplication::processEvents();
    ASSERT_GE(options.height(), options.sizeHint().height());
    for (V3OptionRow* row : options.findChildren<V3OptionRow*>()) {
        const QWidget* texts = row->titleText()->parentWidget();
        // Compares the height the texts got with the height they need once wrapped: 40 where 48
        // are needed would cut off a line and fail.
        EXPECT_GE(texts->height(), texts->heightForWidth(texts->width())) << row->accessibleName().toStdString();
    }
    testing::writeShot(options, QStringLiteral("capture-options-recording"));
}

TEST(CaptureBarRecordingTest, VideoModeOffersTheRecordingExtrasAndTheOptionsMenuTheRecordingSettings) {
    CaptureFixtureFolder fixture(1, 0);
    // Opens in screenshot mode, so that the empty list of extras is seen before the change to
    // video fills it.
    fixture.coordinator->showCaptureBar(CaptureMode::screenshot);
    ASSERT_NE(fixture.coordinator->barPanel(), nullptr);
    auto* bar = fixture.coordinator->barPanel()->findChild<CaptureBarView*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->recordingExtras().isEmpty()) << "screenshots have no recording extras";
    bar->setMode(CaptureMode::video);
    QApplication::processEvents();
    // Pairs a button's name with the preference it must flip. The pairs stand in the order of the
    // buttons in the bar.
    struct Case {
        QString name;
        bool CapturePreferences::*field;
    };
    const QList<Case> cases{{"Microphone", &CapturePreferences::microphone},
                            {"Desktop sound", &CapturePreferences::systemAudio},
                            {"Camera bubble", &CapturePreferences::cameraBubble},
                            {"Show clicks", &CapturePreferences::showsClicks}};
    // Has to stop the test on a mismatch, as the loop takes the buttons by position.
    ASSERT_EQ(bar->recordingExtras().size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QAbstractButton* extra = bar->recordingExtras().at(i);
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_EQ(extra->accessibleName(), cases[i].name);
        const bool before = fixture.coordinator->preferences().*cases[i].field;
        // The state stands after a colon here, as in "Microphone: on", while the page's chips say
        // "Microphone is on".
        EXPECT_EQ(extra->toolTip(), cases[i].name + (before ? ": on" : ": off"));
        QTest::mouseClick(extra, Qt::LeftButton, {}, extra->rect().center());
        EXPECT_EQ(fixture.coordinator->preferences().*cases[i].field, !before);
        EXPECT_EQ(extra->isChecked(), !before);
        EXPECT_EQ(extra->toolTip(), cases[i].name + (!before ? ": on" : ": off"));
    }
    testing::writeShot(*fixture.coordinator->barPanel(), QStringLiteral("capture-bar-video"));

    // Sends the signal a menu gives just before it opens, so entries made at that point exist
    // without a popup on the screen.
    emit bar->optionsMenu()->aboutToShow();
    QStringList entries;
    // Separators are skipped because they would add entries of their own to the titles.
    for (QAction* action : bar->optionsMenu()->actions())
        if (!action->isSeparator())
            entries.append(action->text());
    // Only the first six entries are compared, so more may follow them without breaking this.
    EXPECT_EQ(entries.mid(0, 6), (QStringList{"Show the Pointer in Screenshots", "Copy Each Screenshot", "Open Screenshots in the Editor",
                                              "Video Quality", "Frame Rate", "Show TALVORN in Videos"}));
    for (QAction* action : bar->optionsMenu()->actions()) {
        // The second entry of the submenu has to be 30 frames per second, as the check after the
        // loop shows.
        if (action->text() == QStringLiteral("Frame Rate"))
            action->menu()->actions().at(1)->trigger();
        if (action->text() == QStringLiteral("Open Screenshots in the Editor"))
            action->trigger();
    }
    EXPECT_EQ(fixture.coordinator->preferences().framesPerSecond, 30);
    EXPECT_TRUE(fixture.coordinator->preferences().opensEditor);
    fixture.coordinator->closeBar();
}

// First checks the wording by itself, then that the overlay passes the purpose on to the view it
// shows. The area text names neither purpose, so it reads the same for a recording.
TEST(CaptureOverlayRecordingTest, PickingForARecordingSaysRecordAndAScreenshotSaysCapture) {
    struct Case {
        CaptureTarget target;
        bool recording;
        QString text;
    };
    const QList<Case> cases{
        {CaptureTarget::window, false, QStringLiteral("Click a window to capture it. Press Escape to cancel.")},
        {CaptureTarget::window, true, QStringLiteral("Click a window to record it. Press Escape to cancel.")},
        {CaptureTarget::screen, false, QStringLiteral("Click a display to capture it. Press Escape to cancel.")},
        {CaptureTarget::screen, true, QStringLiteral("Click a display to record it. Press Escape to cancel.")},
        {CaptureTarget::area, true, QStringLiteral("Drag to select an area. Press Escape to cancel.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureOverlayView::instruction(c.target, c.recording), c.text);

    // The overlay hands the purpose to the view it shows, and a later screenshot pick says capture again.
    platform::FakeScreenCapture screen;
    CaptureOverlay overlay(screen);
    // One overlay serves both rounds, recording first, so a purpose left over from the first pick
    // would show in the second.
    for (const bool recording : {true, false}) {
        overlay.setRecording(recording);
        // The outer optional tells whether the pick has ended, the inner one whether something was
        // picked. With a single optional, a cancelled pick would look like one that is still open.
        std::optional<std::optional<CaptureSelection>> ended;
        overlay.select(CaptureTarget::window, [&ended](std::optional<CaptureSelection> picked) { ended = picked; });
        ASSERT_TRUE(testing::waitUntil([&] { return overlay.view() != nullptr; }, 5000)) << "the overlay never showed";
        EXPECT_EQ(overlay.view()->isRecording(), recording);
        overlay.cancel();
        // The callback holds a reference to `ended`, so the round may not finish before it has
        // run.
        ASSERT_TRUE(testing::waitUntil([&] { return ended.has_value(); }, 5000)) << "the cancelled pick never ended";
    }
}

} // namespace
} // namespace talvorn
