/*
 * Drives a real CapturePageV2 over a folder of fixture captures, mostly by clicking its widgets,
 * and checks what reaches the coordinator, the library, the pasteboard and the disk. Each fixture
 * test builds its page with make() or makeWith(); what the page asks of its surroundings is
 * recorded in members such as `detailed`, `asked` and `edited`, and answered from `answer`,
 * `chosen` and `chosenFiles`. Imports, thumbnails and folder listings finish later, so tests wait
 * with waitUntil() before they look. The plain TEST cases check static rules and the rename dialog
 * without a page. Many tests also write a picture of the page at a chosen moment.
 */
#include "tests/capture/page/CapturePageFixture.h"

namespace talvorn {
namespace {

using testing::CapturePageTest;

// The steps build on one another: the tiles grow from 48 to 60, then a scope, a query and a reset
// act on that same browsing state, so their order matters.
TEST_F(CapturePageTest, TheLibraryLaysOutFortyEightThenTheRestAndCountsEveryMatch) {
    make();
    EXPECT_EQ(browser().tiles().size(), 48);
    qint64 bytes = 0;
    for (const CaptureItem& item : fixture.coordinator->library().items())
        bytes += item.bytes;
    // The expected text is worked out over all 60 items while only 48 tiles exist, so a footer
    // that counted tiles instead of matches would fail here.
    EXPECT_EQ(browser().footerText(), CaptureLibraryBrowsing::footerText(fixture.coordinator->library().items()));
    EXPECT_TRUE(browser().footerText().startsWith(QStringLiteral("60 captures · ")));
    ASSERT_NE(browser().showMoreButton(), nullptr);
    // One click lays out the remaining 12 tiles. With nothing left to show the button is gone, and
    // its accessor returns null.
    browser().showMoreButton()->click();
    EXPECT_EQ(browser().tiles().size(), 60);
    EXPECT_EQ(browser().showMoreButton(), nullptr);

    // The browsing state is edited inside a function handed to change(), and the view follows
    // before change() returns: the next line reads the new footer without waiting. One fixture
    // capture matches this scope, which also covers the singular wording.
    browser().change([](CaptureLibraryBrowsing& state) { state.only = CaptureLibraryScope::reminders; });
    EXPECT_TRUE(browser().footerText().startsWith(QStringLiteral("1 capture · ")));
    // The reminders scope is still set, so the query narrows that one match to none. An empty
    // result shows its own view and leaves the footer blank instead of counting zero.
    browser().change([](CaptureLibraryBrowsing& state) { state.query = QStringLiteral("nothing like this"); });
    EXPECT_NE(browser().noMatchView(), nullptr);
    EXPECT_TRUE(browser().footerText().isEmpty());
    // Clears the scope and the query together; had either stayed, fewer than 60 tiles would be
    // laid out.
    browser().change([](CaptureLibraryBrowsing& state) { state.resetFilters(); });
    EXPECT_EQ(browser().tiles().size(), 60); // the paging count was kept
    EXPECT_EQ(browser().state().sort, CaptureLibrarySort::newest);
}

// The selection is a set of file paths in the browsing state, not a mark held by the tiles. That
// is why it outlives a filter that takes its tile away, and why the bar can still count it and act
// on it.
TEST_F(CapturePageTest, AClickSelectsCtrlClickTogglesAndAHiddenSelectionStaysCounted) {
    make();
    CaptureItemTile* first = browser().tiles().at(0);
    CaptureItemTile* second = browser().tiles().at(1);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(browser().state().selected, QSet<QString>{first->item().path});
    // Ctrl-click adds an unselected tile and takes a selected one out again, so the count goes 1,
    // 2 and back to 1 with the same click further down.
    QTest::mouseClick(second, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    EXPECT_EQ(browser().state().selected.size(), 2);
    EXPECT_TRUE(second->isSelected());
    ASSERT_NE(browser().selectionBar(), nullptr);
    EXPECT_TRUE(browser().selectionBar()->isVisibleTo(&browser()));
    EXPECT_EQ(browser().selectionCount()->text(), QStringLiteral("2 selected"));
    EXPECT_EQ(browser().detailsButton(), nullptr); // Details only for exactly one
    QTest::mouseClick(second, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    EXPECT_EQ(browser().state().selected.size(), 1);
    // Assistive technologies see one selected button with the tile's named actions.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_TRUE(spoken->state().selected);
    // The first tile may be of either kind, so the expected start of the spoken name is taken from
    // the item itself.
    EXPECT_TRUE(spoken->text(QAccessible::Name).startsWith(first->item().kind == CaptureItem::Kind::image ? "Screenshot " : "Recording "));
    ASSERT_NE(spoken->actionInterface(), nullptr);
    EXPECT_TRUE(spoken->actionInterface()->actionNames().contains(QStringLiteral("Details")));
    // Runs the action by its name, as a screen reader would. It opens the details sheet, which has
    // to be closed again before the test goes on with the bar.
    spoken->actionInterface()->doAction(QStringLiteral("Details"));
    EXPECT_EQ(detailed, QStringList{first->item().path});
    page->page().setSheet(std::nullopt);
    ASSERT_NE(browser().detailsButton(), nullptr);

    // Hidden by the filter, still selected, and Move to Trash reaches it.
    const QString chosen = first->item().path;
    // The kind decides which filter hides the tile: a picture is hidden by the videos filter, a
    // recording by the images filter. Path and kind are both read before the filter changes, as
    // the tile is no longer laid out afterwards.
    const bool chosenIsPicture = first->item().kind == CaptureItem::Kind::image;
    browser().change([chosenIsPicture](CaptureLibraryBrowsing& state) {
        state.filter = chosenIsPicture ? CaptureLibraryFilter::videos : CaptureLibraryFilter::images;
    });
    EXPECT_EQ(browser().tile(chosen), nullptr);
    EXPECT_EQ(browser().selectionCount()->text(), QStringLiteral("1 selected"));
    ASSERT_NE(browser().trashSelectionButton(), nullptr);
    // Acts on the selected paths rather than on visible tiles, so the hidden capture goes to the
    // trash and leaves the selection with it.
    browser().trashSelectionButton()->click();
    EXPECT_EQ(fixture.trash.trashed(), QStringList{chosen});
    EXPECT_TRUE(browser().state().selected.isEmpty());
}

// The form is kept in the defaults, which belong to the fixture and not to the page, so it
// survives the page being destroyed. Scrolling is repeated before each page shot because a change
// of selection or form can alter the layout.
TEST_F(CapturePageTest, TheListFormIsRememberedAndTheShotsShowBothForms) {
    make();
    // The pictures load in their own time; without this wait the shots could show tiles that have
    // none yet.
    ASSERT_TRUE(thumbnailsLoaded());
    browser().select(fixture.coordinator->library().items().at(2), false);
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-selection"));
    browser().change([](CaptureLibraryBrowsing& state) { state.selected.clear(); });
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-grid"));
    testing::writeShot(*browser().tiles().at(0), QStringLiteral("capture-tile-grid"));
    browser().setList(true);
    EXPECT_EQ(fixture.defaults.boolean(CaptureLibraryBrowser::listKey), true);
    EXPECT_TRUE(browser().tiles().at(0)->isRow());
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-list"));
    testing::writeShot(*browser().tiles().at(0), QStringLiteral("capture-tile-list"));

    // A page made anew opens in the list form.
    page.reset();
    // The former page is already destroyed, so the list form can only come from the stored default
    // and not from state left in a browser.
    make();
    EXPECT_TRUE(browser().isList());
}

// Three checks together show that the copy does not block: the drop handler returns within 500 ms,
// an import is still running right after it, and a timer keeps firing while the import is awaited.
TEST_F(CapturePageTest, ADroppedRecordingIsCopiedOffTheMainThreadAndBecomesTheSelection) {
    make();
    // A sparse recording of 1 GiB, dropped on "Your captures" as a file manager drops it.
    const QString source = testing::temporaryFolder() + QStringLiteral("/Big Clip.MP4");
    // 1024 × 1024 × 1024 = 1,073,741,824 bytes, enough that a copy made inside the drop handler
    // would be likely to show in the time measured below.
    constexpr qint64 size = 1024LL * 1024 * 1024;
    const int fd = ::open(QFile::encodeName(source).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing any data, so the large source is made quickly. The copy must
    // still report the full size at the end.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    int ticks = 0;
    QTimer ticker;
    // The timer fires only when the event loop turns, so `ticks` counts the turns the main thread
    // had to spare.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    QMimeData data;
    // A mixed drop: the text file alone would be refused, as checked further down, but one usable
    // recording beside it is enough for the drop to be accepted. The suffix in capitals is
    // recognised too, and the copy keeps it.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/notes.txt")), QUrl::fromLocalFile(source)});
    // Both events keep only a pointer to `data`, which therefore has to outlive them. The enter
    // event goes first, as in a real drag.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&browser(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QElapsedTimer dropTime;
    dropTime.start();
    // sendEvent() returns once the handler has finished, so the time read below is that of the
    // handler itself.
    QApplication::sendEvent(&browser(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_LT(dropTime.elapsed(), 500) << "the drop answered only after the copy";
    CaptureCoordinator& coordinator = *fixture.coordinator;
    // Read before the event loop turns again, so the import must have been started by the drop
    // itself. The two files make one import, not two.
    EXPECT_EQ(coordinator.importsRunning(), 1) << "the drop goes to the coordinator's import";
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator.importsRunning() == 0; }, 120000)) << "the copy of 1 GiB never ended";
    EXPECT_GT(ticks, 0) << "the event loop stood still while the file was copied";
    const QString copied = fixture.path(QStringLiteral("Big Clip.MP4"));
    // The selection is awaited on its own, as it may follow a little after the import has ended.
    ASSERT_TRUE(testing::waitUntil([&] { return browser().state().selected == QSet<QString>{copied}; }));
    EXPECT_EQ(QFileInfo(copied).size(), size);
    // Closes any recording editor before the file is removed from under it.
    coordinator.motionEditors().closeAll();
    QFile::remove(copied);

    // The answer tells whether the drop holds something the page can take, not whether the import
    // works. Both files are missing, yet only the text file is refused at once; the missing
    // picture is accepted and fails later with a message.
    EXPECT_FALSE(browser().dropCaptures({QUrl::fromLocalFile(QStringLiteral("/nowhere/notes.txt"))}));
    EXPECT_TRUE(browser().dropCaptures({QUrl::fromLocalFile(QStringLiteral("/nowhere/gone.png"))}));
    ASSERT_TRUE(testing::waitUntil([&] { return coordinator.importsRunning() == 0; }));
    ASSERT_TRUE(coordinator.message());
    EXPECT_TRUE(coordinator.message()->startsWith(QStringLiteral("Couldn't import gone.png: "))) << coordinator.message()->toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return browser().issue().has_value(); })) << "told where it was dropped too";
    // The browser repeats the coordinator's message word for word. Dismissing it also hides the
    // strip that carried it.
    EXPECT_EQ(browser().issue(), coordinator.message());
    EXPECT_TRUE(browser().noticeStrip()->isVisibleTo(&browser()));
    browser().dismissIssues();
    EXPECT_FALSE(browser().noticeStrip()->isVisibleTo(&browser()));
}

// Copy from a tile whose file was deleted behind the program's back, or cut off mid-write: the reason
// stands over the captures, the tile never reads "Copied" and the clipboard keeps what it held.
TEST_F(CapturePageTest, ATilesFailedCopySaysWhyOverTheCaptures) {
    make();
    // Awaited before any file is broken, so that the thumbnails are read from whole files.
    ASSERT_TRUE(thumbnailsLoaded());
    QStringList pictures;
    for (CaptureItemTile* each : browser().tiles())
        if (each->item().kind == CaptureItem::Kind::image && pictures.size() < 2)
            pictures.append(each->item().path);
    // Each case ruins a file of its own, so two pictures are needed, and the count must be certain
    // before the table below indexes them.
    ASSERT_EQ(pictures.size(), 2);
    // `breakFile` damages the file just before the click. An ASSERT inside it leaves only that
    // function and not the test, though the failure is still recorded.
    struct Case {
        const char* name;
        QString file;
        std::function<void(const QString&)> breakFile;
        QString message;
    };
    const QList<Case> cases{
        {"deleted", pictures[0], [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
         CaptureLibrary::copyGoneMessage},
        {"truncated", pictures[1],
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         CaptureLibrary::copyUnreadableMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the case before; otherwise the wait below would end at once on the
        // old text.
        browser().dismissIssues();
        CaptureItemTile* tile = nullptr;
        // The tile is looked up by path for each case, as the browser may have laid out its tiles
        // anew since the last one.
        for (CaptureItemTile* each : browser().tiles())
            if (each->item().path == c.file)
                tile = each;
        ASSERT_NE(tile, nullptr);
        // Compared again after the failure. An unchanged count shows that nothing was written to
        // the clipboard, not even an empty value.
        const qint64 clipboardBefore = fixture.pasteboard.changeCount();
        c.breakFile(c.file);
        ASSERT_FALSE(tile->hoverButtons().isEmpty());
        // The first hover button is the one that copies.
        tile->hoverButtons().at(0)->click();
        ASSERT_TRUE(testing::waitUntil([&] { return browser().issue().has_value(); })) << "the failed copy said nothing";
        EXPECT_EQ(*browser().issue(), c.message);
        EXPECT_TRUE(browser().noticeStrip()->isVisibleTo(page.get()));
        EXPECT_EQ(fixture.pasteboard.changeCount(), clipboardBefore) << "a failed copy touched the clipboard";
        // Searches again instead of using `tile`, which may no longer exist once the library has
        // noticed the damage. If the capture has left the list there is no tile to check.
        for (CaptureItemTile* each : browser().tiles())
            if (each->item().path == c.file) {
                EXPECT_FALSE(each->copied());
            }
    }
    scrollToLibrary();
    QScrollArea* scroll = page->page().scrollArea();
    // mapTo() gives the strip's place within the scrolled content; taking off 60 leaves that many
    // pixels above it in the shot. The scroll bar keeps the value within its own range.
    scroll->verticalScrollBar()->setValue(browser().noticeStrip()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 60);
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-copy-failed-tile"));
}

// The question dialog is replaced: `answer` is what the user would have typed, and `asked` records
// the title and the text offered at first.
TEST_F(CapturePageTest, RenameKeepsTheRenamedSelectionAndANewCollectionIsCutAndChosen) {
    make();
    // Copied by value, because renaming changes the library's own list. The fixture has to hold
    // "Shot 07.png", as the search result is used directly.
    const CaptureItem shot = *std::find_if(fixture.coordinator->library().items().begin(), fixture.coordinator->library().items().end(),
                                           [](const CaptureItem& item) { return item.path.endsWith(QStringLiteral("Shot 07.png")); });
    browser().select(shot, false);
    answer = QStringLiteral("Harbour");
    page->renameCapture(shot);
    // The name is offered without its suffix, and the suffix is put back afterwards: "Harbour"
    // becomes "Harbour.png". The selection moves to the new path, so the capture stays selected.
    EXPECT_EQ(asked.last(), QStringLiteral("Rename:Shot 07"));
    EXPECT_EQ(browser().state().selected, QSet<QString>{fixture.path(QStringLiteral("Harbour.png"))});

    // A name of blanks only counts as no name, so no collection is chosen.
    answer = QStringLiteral("   ");
    page->createCollection();
    EXPECT_TRUE(browser().state().collection.isEmpty());
    // 100 characters are cut to 80. The shortened name is both the one stored in the library and
    // the one the browser switches to.
    answer = QString(100, QLatin1Char('c'));
    page->createCollection();
    EXPECT_EQ(browser().state().collection, QString(80, QLatin1Char('c')));
    EXPECT_TRUE(fixture.coordinator->library().collections().contains(QString(80, QLatin1Char('c'))));
    EXPECT_NE(browser().noMatchView(), nullptr); // the new collection is still empty
}

// Chips, guide and shortcut hints all show state held by the coordinator. Each step changes that
// state and reads the result straight away, so the page has to refresh without waiting for the
// event loop.
TEST_F(CapturePageTest, TheNewCaptureSectionWritesEveryChipThroughThePreferencesAndShowsTheGuide) {
    make();
    // The timer starts at 0, so four clicks go once round the cycle and end where they began. The
    // chip's plain title is checked at that point.
    const QList<int> cycle{3, 5, 10, 0};
    for (const int expected : cycle) {
        page->screenshotChips().at(0)->click();
        EXPECT_EQ(fixture.coordinator->preferences().timer, expected);
    }
    EXPECT_EQ(page->screenshotChips().at(0)->text(), QStringLiteral("Timer"));
    // A fifth click goes from 0 to 3 again, this time to check the wording with a timer on.
    page->screenshotChips().at(0)->click();
    EXPECT_EQ(page->screenshotChips().at(0)->text(), QStringLiteral("3 s timer"));
    EXPECT_EQ(page->screenshotChips().at(0)->toolTip(), QStringLiteral("3 s timer is on"));
    page->screenshotChips().at(1)->click();
    EXPECT_TRUE(fixture.coordinator->preferences().showsCursor);
    page->screenshotChips().at(2)->click();
    EXPECT_TRUE(fixture.coordinator->preferences().copiesScreenshots);

    // isVisibleTo() asks whether the guide would show if the page did, so the answer does not
    // depend on the page's own window.
    EXPECT_FALSE(page->guide()->isVisibleTo(page.get()));
    EXPECT_EQ(page->howToButton()->text(), QStringLiteral("How it works"));
    page->howToButton()->click();
    EXPECT_TRUE(fixture.coordinator->preferences().showsHowTo);
    EXPECT_TRUE(page->guide()->isVisibleTo(page.get()));
    EXPECT_EQ(page->howToButton()->text(), QStringLiteral("Hide Help"));
    const auto& shortcuts = fixture.coordinator->shortcuts();
    // The bar may start without a shortcut, so this check runs only where there is one. The steps
    // below set both situations themselves.
    if (shortcuts.contains(CaptureShortcutAction::bar)) {
        EXPECT_TRUE(page->barButton()->toolTip().endsWith(QStringLiteral(". Shortcut: ") +
                                                          shortcuts.value(CaptureShortcutAction::bar).displayText()));
    }
    // Taking the shortcut away turns the tooltip into a hint to set one, and the key caps are
    // removed, not just hidden.
    fixture.coordinator->setShortcut(std::nullopt, CaptureShortcutAction::bar);
    EXPECT_TRUE(page->barButton()->toolTip().endsWith(QStringLiteral(". Give it a shortcut in Options.")));
    EXPECT_EQ(page->barKeys(), nullptr);
    KeyboardShortcut key;
    // The text shown is built from the modifiers and the label: control and shift with "2" give
    // "Ctrl+Shift+2".
    key.keyCode = 19;
    key.keyLabel = QStringLiteral("2");
    key.modifiers = ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::shift);
    fixture.coordinator->setShortcut(key, CaptureShortcutAction::bar);
    EXPECT_TRUE(page->barButton()->toolTip().endsWith(QStringLiteral(". Shortcut: Ctrl+Shift+2")));
    ASSERT_NE(page->barKeys(), nullptr);
    EXPECT_TRUE(page->barKeys()->isVisibleTo(page.get()));
    EXPECT_EQ(page->targets().size(), 4);
    // The guide's appearance settles the page's layout over two passes.
    QApplication::processEvents();
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-light"));
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    // The appearance is set on this page alone. The events are run afterwards so that the shot
    // shows the new colours.
    KitEnvironment::setAppearance(page.get(), dark);
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-dark"));
}

TEST_F(CapturePageTest, MoreToolsAndTheSectionMenuOfferWhatThisBuildCanDo) {
    make();
    EXPECT_EQ(page->toolCards().size(), 1); // no web capture was handed to this page
    EXPECT_EQ(page->toolCards().at(0)->accessibleName(), QStringLiteral("Add Images or Recordings"));
    QStringList ids;
    // A star marks an item that is not inline, so one comparison checks the items, their order and
    // which of them open apart from the page.
    for (const V3SectionItem& item : CapturePageV2::sectionItems(false, true, false, true))
        ids.append(item.id + (item.isInline ? QString() : QStringLiteral("*")));
    EXPECT_EQ(ids, (QStringList{"take", "library", "tools", "web*", "options*"}));
    // The sheet is found by the item's id and carries its own title: the item says "Options", the
    // sheet "Capture Options".
    page->openSheet({QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("gearshape"), false});
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Capture Options"));
    page->page().setSheet(std::nullopt);
    QScrollArea* scroll = page->page().scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-more-tools"));
}

// `detailed` gains a path each time a details view is built, so its length tells a new view from
// one used again: 1, then 2 for another capture, and 3 for the same capture after closing.
TEST_F(CapturePageTest, DetailsOpenTheirSheetAndClosingItForgetsTheCapture) {
    make();
    const CaptureItem first = fixture.coordinator->library().items().at(0);
    const CaptureItem second = fixture.coordinator->library().items().at(1);
    page->showDetails(first);
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->id, QStringLiteral("details"));
    page->showDetails(second);
    EXPECT_EQ(detailed, (QStringList{first.path, second.path})); // a fresh view for another capture
    page->page().setSheet(std::nullopt);
    page->showDetails(second);
    EXPECT_EQ(detailed.size(), 3);
}

// Rename asks in a dialog whose field shows a capture's whole name; a name too long for any window
// stops the dialog at its limit rather than growing past the screen.
TEST(CapturePageRulesTest, TheRenameQuestionShowsAWholeCaptureName) {
    const QString usual = QStringLiteral("Screenshot 2026-12-29 at 17.21.39");
    // The dialog has no parent, so the pointer here owns it.
    std::unique_ptr<QInputDialog> dialog(CapturePageV2::makeQuestion(nullptr, QStringLiteral("Rename"), QStringLiteral("Name"), usual));
    dialog->show();
    // Lets the layout settle, as the widths compared below mean little before the dialog has been
    // laid out.
    QApplication::processEvents();
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), usual);
    EXPECT_GE(dialog->width(), CapturePageV2::questionWidth);
    // text() returns the whole name even when part of it is out of sight, so only the width can
    // show that it fits. The field must be wider than the bare text, as its frame and margins take
    // room too.
    EXPECT_GT(field->width(), field->fontMetrics().horizontalAdvance(usual)) << "the field cuts the name";
    testing::writeShot(*dialog, QStringLiteral("capture-rename-dialog"));

    std::unique_ptr<QInputDialog> longer(
        CapturePageV2::makeQuestion(nullptr, QStringLiteral("Rename"), QStringLiteral("Name"), QString(400, QLatin1Char('m'))));
    auto* longField = longer->findChild<QLineEdit*>();
    ASSERT_NE(longField, nullptr);
    // This dialog is never shown, so the minimum width asked for is checked instead of a width on
    // screen.
    EXPECT_EQ(longField->minimumWidth(), CapturePageV2::questionWidthLimit);
}

// The mode is chosen in two steps: a request for screen recording replaces the remembered mode
// with video, then the result must be among the modes offered.
TEST(CapturePageRulesTest, TheRememberedModeComesFirstAndARecordingRequestWins) {
    const QList<CaptureMode> all{CaptureMode::screenshot, CaptureMode::video, CaptureMode::text};
    struct Case {
        CaptureMode remembered;
        std::optional<TalvornModule> requested;
        QList<CaptureMode> offered;
        CaptureMode expected;
    };
    // A request for screenshots does not override a remembered video mode, as the fourth case
    // shows. In the last two cases video is wanted but only screenshot is offered, so screenshot
    // is used.
    const QList<Case> cases{
        {CaptureMode::screenshot, TalvornModule::screenRecording, all, CaptureMode::video},
        {CaptureMode::text, TalvornModule::screenRecording, all, CaptureMode::video},
        {CaptureMode::text, std::nullopt, all, CaptureMode::text},
        {CaptureMode::video, TalvornModule::screenshots, all, CaptureMode::video},
        {CaptureMode::video, std::nullopt, {CaptureMode::screenshot}, CaptureMode::screenshot},
        {CaptureMode::screenshot, TalvornModule::screenRecording, {CaptureMode::screenshot}, CaptureMode::screenshot},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapturePageV2::modeOnAppearing(c.remembered, c.requested, c.offered), c.expected);
}

TEST(CapturePageRulesTest, TimerCycleFolderLabelBarHelpAndElapsedTime) {
    EXPECT_EQ(CaptureModePanel::nextTimer(0), 3);
    EXPECT_EQ(CaptureModePanel::nextTimer(3), 5);
    EXPECT_EQ(CaptureModePanel::nextTimer(5), 10);
    EXPECT_EQ(CaptureModePanel::nextTimer(10), 0);
    // 7 is not a step of the cycle; such a value goes back to 0, not on to the next larger step.
    EXPECT_EQ(CaptureModePanel::nextTimer(7), 0);
    EXPECT_EQ(CaptureModePanel::timerTitle(0), QStringLiteral("Timer"));
    EXPECT_EQ(CaptureModePanel::timerTitle(10), QStringLiteral("10 s timer"));
    // The slash at the end must not stop the default folder from being recognised. That folder is
    // shown with its parent, any other by its last part alone, as in the next check.
    EXPECT_EQ(CapturePageV2::folderLabel(CaptureLibrary::defaultFolder() + QStringLiteral("/")),
              QStringLiteral("Pictures › TALVORN Captures"));
    EXPECT_EQ(CapturePageV2::folderLabel(QStringLiteral("/data/shots/Mine")), QStringLiteral("Mine"));
    EXPECT_TRUE(CapturePageV2::barHelp(QStringLiteral("Ctrl+Shift+2")).endsWith(QStringLiteral(". Shortcut: Ctrl+Shift+2")));
    // Fractions are dropped, not rounded: 65.9 gives 1:05, and 3599.99 stays at 59:59. 3725 is
    // 3600 + 2 × 60 + 5, so 1:02:05. Negative and undefined times read 0:00, and hours are not
    // limited: 360000 / 3600 = 100.
    const QList<std::pair<double, QString>> times{{0, "0:00"}, {65.9, "1:05"}, {3599.99, "59:59"}, {3725, "1:02:05"},
                                                  {-4, "0:00"}, {std::nan(""), "0:00"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(formatElapsedTime(seconds), text) << seconds;
}

// Passes two zeros to the base fixture, so the page opens over a folder without captures.
class CapturePageEmptyTest : public CapturePageTest {
protected:
    CapturePageEmptyTest()
        : CapturePageTest(0, 0) {}
};

// The empty view and the problem view exclude each other: a folder that cannot be listed must not
// be presented as one that is merely empty.
TEST_F(CapturePageEmptyTest, AnEmptyFolderSaysSoAndAFolderProblemWinsOverIt) {
    make();
    ASSERT_NE(browser().emptyView(), nullptr);
    EXPECT_EQ(browser().problemView(), nullptr);
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-empty"));

    // A file where the folder should be.
    const QString blocked = testing::temporaryFolder() + QStringLiteral("/blocked");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder is changed under a page already showing the empty view, so this also checks that
    // one view gives way to the other. The problem is found by the listing and has to be awaited.
    fixture.coordinator->library().setFolder(blocked);
    fixture.coordinator->library().watchFolder();
    ASSERT_TRUE(testing::waitUntil([&] { return browser().problemView() != nullptr; }));
    EXPECT_EQ(browser().emptyView(), nullptr);
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-folder-problem"));
}

// The page with a screenshot session: with `allowed`, its capture goes through the screen fake,
// which lets it see the screen; without, it has no capture and no access.
class CapturePageScreenshotsTest : public CapturePageTest {
protected:
    // A small folder is enough here; the selection test needs at least one tile to click.
    CapturePageScreenshotsTest()
        : CapturePageTest(2, 0) {}

    // Sets the two sources of screen access apart: `sessionAllowed` decides whether the session
    // gets a capture at all, `desktopAllows` what the desktop's check answers. The controller is
    // made before the page, which receives a plain pointer to it. A test that calls this again has
    // to reset the page first, as the former controller is destroyed here.
    void makeWith(bool sessionAllowed, bool desktopAllows) {
        std::shared_ptr<ScreenshotCapture> capture =
            sessionAllowed ? std::make_shared<ScreenshotCapture>(fixture.screen, nullptr, *engine, nullptr) : nullptr;
        screenshots = std::make_unique<ScreenshotController>(ScreenshotController::Dependencies{engine, capture});
        screenshots->setEnabled(true);
        // Has to be set before make() builds the page. `desktopAllows` is captured by value
        // because the function outlives this call.
        extend = [this, desktopAllows](CapturePageV2::Dependencies& dependencies) {
            dependencies.screenshots = screenshots.get();
            dependencies.screenAccess = [this, desktopAllows] {
                ++preflights;
                return desktopAllows;
            };
            // A missing path means the picture already in the editor, recorded as "(current)" so
            // that tests can tell it from a file.
            dependencies.editScreenshot = [this](const std::optional<QString>& picture) {
                edited.append(picture.value_or(QStringLiteral("(current)")));
            };
            // Reads `chosen` at the moment of the click, so a test can change the answer between
            // clicks without a new page.
            dependencies.chooseImageFile = [this](QWidget*) { return chosen; };
        };
        make();
    }
    // Reads the cards anew at each call, so it follows cards that come and go, in the order the
    // page holds them.
    QStringList toolTitles() const {
        QStringList titles;
        for (QAbstractButton* card : page->toolCards())
            titles.append(card->accessibleName());
        return titles;
    }
    // Writes a plain 90 by 60 picture outside the library's folder and returns its path. The
    // encoding comes from `format`, not from the name. A failed save is recorded with EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    QString picture(const QString& name, const char* format) {
        QImage image(90, 60, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = QDir(testing::temporaryFolder()).filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    std::shared_ptr<testing::ScreenshotTestEngine> engine = std::make_shared<testing::ScreenshotTestEngine>();
    std::unique_ptr<ScreenshotController> screenshots;
    // Counts the checks of the desktop's access, so a test can tell a new check from a remembered
    // answer.
    int preflights = 0;
    QStringList edited;
    // Empty stands for a file dialog that was cancelled.
    std::optional<QString> chosen;
};

TEST_F(CapturePageScreenshotsTest, TheAccessCardAsksOnlyWhileNeitherTheSessionNorTheDesktopAllows) {
    struct Case {
        bool session;
        bool desktop;
        bool card;
    };
    // All four combinations: the card shows only for false and false, and either permission alone
    // is enough to hide it.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "session " << c.session << ", desktop " << c.desktop);
        page.reset();
        makeWith(c.session, c.desktop);
        ASSERT_NE(page->accessCard(), nullptr);
        EXPECT_EQ(page->accessCard()->isVisible(), c.card);
        EXPECT_EQ(screenshots->hasCaptureAccess(), c.session); // the appearance asked the session
    }
    // Still refused: "Allow…" asks, the session says why, and the card stays.
    page.reset();
    makeWith(false, false);
    testing::writeShot(*page, QStringLiteral("capture-page-access"));
    // Taken after the page has appeared, so that only a check caused by the click can raise the
    // count.
    const int asked = preflights;
    auto* allow = qobject_cast<QAbstractButton*>(page->accessCard()->action());
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->text(), QStringLiteral("Allow…"));
    allow->click();
    EXPECT_TRUE(screenshots->message().has_value());
    EXPECT_GT(preflights, asked); // the check is made again, not remembered
    EXPECT_TRUE(page->accessCard()->isVisible());
}

TEST_F(CapturePageScreenshotsTest, EditAnImageFileAddsAPngCopyAndOpensItAndDropsWhatItCannotUse) {
    makeWith(true, true);
    EXPECT_EQ(toolTitles(), (QStringList{"Edit an Image File", "Add Images or Recordings"}));
    CaptureLibrary& library = fixture.coordinator->library();
    const QString folder = library.folder();

    // The source is a JPEG, so a PNG of the same name in the folder shows that the picture was
    // converted and not just copied.
    chosen = picture(QStringLiteral("Holiday.jpg"), "JPEG");
    page->toolCards().at(0)->click();
    const QString copy = QDir(folder).filePath(QStringLiteral("Holiday.png"));
    ASSERT_TRUE(testing::waitUntil([&] { return fixture.coordinator->editors().window(copy) != nullptr; }))
        << "the copy never reached the capture editor";
    QImageReader reader(copy);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), QSize(90, 60));
    // The editor and the listing are awaited separately, as the window may open before the library
    // has listed the new file.
    ASSERT_TRUE(testing::waitUntil([&] {
        return std::ranges::any_of(library.items(), [&](const CaptureItem& item) { return item.path == copy; });
    })) << "the copy never joined the captures";

    // Too large, not a picture, gone: nothing is added, nothing opens, nothing is said.
    const QString large = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Large.png"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        ASSERT_TRUE(file.resize(CaptureImageFile::sizeLimit + 1));
    }
    const QString text = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Notes.png"));
    {
        // The file is closed at the end of this block, so the text is on disk before it is read by
        // path. Its name ends in .png, so the content has to be what gives it away.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A 16-bit picture becomes an 8-bit copy, which the screenshot editor opens.
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(10, 200, 90));
    const QString deepPath = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Deep.png"));
    ASSERT_TRUE(deep.save(deepPath, "PNG"));
    // Makes sure that the source really reads as deeper than 32 bits a pixel; otherwise the
    // conversion checked below would prove nothing.
    ASSERT_GT(QImageReader(deepPath).read().depth(), 32);
    const std::optional<QByteArray> flattened = CaptureImageFile::pngOf(deepPath);
    ASSERT_TRUE(flattened);
    // Eight bits for each of four channels make 32, and the colour has to come through the
    // conversion unchanged.
    EXPECT_EQ(QImage::fromData(*flattened, "PNG").depth(), 32);
    EXPECT_EQ(QImage::fromData(*flattened, "PNG").pixelColor(5, 5), QColor(10, 200, 90));
    EXPECT_FALSE(CaptureImageFile::pngOf(large));
    EXPECT_FALSE(CaptureImageFile::pngOf(text));
    // Counted after "Holiday.png" was added. Of the four files handed over next only "Last.png"
    // may arrive, hence `before + 1`.
    const qsizetype before = QDir(folder).entryList(QDir::Files).size();
    for (const QString& path : {large, text, QStringLiteral("/nonexistent/Gone.png")})
        page->editImageFile(path);
    // A picture chosen last proves the dropped ones had their turn on the pool first.
    page->editImageFile(picture(QStringLiteral("Last.png"), "PNG"));
    const QString last = QDir(folder).filePath(QStringLiteral("Last.png"));
    ASSERT_TRUE(testing::waitUntil([&] { return fixture.coordinator->editors().window(last) != nullptr; }));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), before + 1);
    EXPECT_FALSE(browser().issue().has_value());

    // Cancelled: nothing happens.
    chosen.reset();
    // The chooser now returns nothing, so the click must add no file.
    page->toolCards().at(0)->click();
    QApplication::processEvents();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), before + 1);
    EXPECT_TRUE(edited.isEmpty()) << "the screenshots tool's own editor is not involved";
    fixture.coordinator->editors().closeAll();
}

// The coordinator's import holds the rules (order, failures, what opens); the page hands it the choice.
TEST_F(CapturePageScreenshotsTest, AddImagesOrRecordingsImportsThroughTheCoordinatorWhichOpensAnOnlyPicture) {
    makeWith(true, true);
    const QString folder = fixture.coordinator->library().folder();
    QAbstractButton* add = page->toolCards().at(1);
    ASSERT_EQ(add->accessibleName(), QStringLiteral("Add Images or Recordings"));

    // A single picture: after the import the coordinator opens it in the capture editor.
    chosenFiles = {picture(QStringLiteral("One.png"), "PNG")};
    add->click();
    const QString one = QDir(folder).filePath(QStringLiteral("One.png"));
    ASSERT_TRUE(testing::waitUntil([&] { return fixture.coordinator->editors().window(one) != nullptr; }))
        << "waited for the added picture to open in the capture editor";
    EXPECT_TRUE(edited.isEmpty()) << "the screenshots tool's own editor is not involved";
    EXPECT_TRUE(opened.isEmpty()) << "the coordinator opens it, not the page";
    fixture.coordinator->editors().closeAll();

    // One missing file and two good ones. The message counts only what was imported, so it says 2,
    // and the missing file does not stop those after it.
    chosenFiles = {QStringLiteral("/nonexistent/Gone.png"), picture(QStringLiteral("Two.png"), "PNG"),
                   picture(QStringLiteral("Three.jpg"), "JPEG")};
    add->click();
    KitText* message = page->modePanel().messageLine();
    ASSERT_TRUE(testing::waitUntil([&] { return message->text() == QStringLiteral("Imported 2 files"); }))
        << "the page shows " << message->text().toStdString();
    EXPECT_TRUE(message->isVisibleTo(page.get()));
    // The last file imported becomes the whole selection. It keeps its .jpg name, whereas editing
    // an image file makes a PNG. With more than one picture imported, no editor opens.
    EXPECT_EQ(browser().state().selected, QSet<QString>{QDir(folder).filePath(QStringLiteral("Three.jpg"))});
    EXPECT_EQ(fixture.coordinator->editors().window(QDir(folder).filePath(QStringLiteral("Two.png"))), nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

// At this width the chips do not have to fit in one row; what matters is that each keeps its full
// text and stays inside the bar.
TEST_F(CapturePageScreenshotsTest, ANarrowSectionWrapsTheSelectionBarInsteadOfCuttingItsWords) {
    makeWith(true, true);
    page->resize(720, 900);
    QApplication::processEvents();
    QTest::mouseClick(browser().tiles().at(0), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    scrollToLibrary();
    testing::writeShot(*page, QStringLiteral("capture-page-library-selection-narrow"));
    // A single line equal to the full text shows that the count is neither wrapped nor shortened.
    EXPECT_EQ(browser().selectionCount()->visibleLines(), QStringList{QStringLiteral("1 selected")});
    int chips = 0;
    for (DSChip* chip : browser().selectionBar()->findChildren<DSChip*>()) {
        // findChildren() also returns hidden chips, which say nothing about the layout.
        if (!chip->isVisibleTo(browser().selectionBar()))
            continue;
        ++chips;
        EXPECT_EQ(chip->visibleTitle(), chip->text());
        // geometry() is given in the coordinates of the chip's parent, so this comparison relies
        // on the chips being direct children of the bar.
        EXPECT_TRUE(browser().selectionBar()->rect().contains(chip->geometry())) << chip->text().toStdString();
    }
    // Without a minimum the loop above would also pass with no chips at all.
    EXPECT_GE(chips, 5); // Details, Favorite, Collection, Show in Files, Move to Trash
}

TEST_F(CapturePageScreenshotsTest, ContinueEditingComesAndGoesWithThePictureInTheEditor) {
    makeWith(true, true);
    EXPECT_FALSE(toolTitles().contains(QStringLiteral("Continue Editing")));
    // The return value says only that opening was accepted; the picture is there once the
    // controller is no longer busy. The third card depends on that picture.
    ASSERT_TRUE(screenshots->openImage(picture(QStringLiteral("Open.png"), "PNG")));
    ASSERT_TRUE(testing::waitUntil([&] { return !screenshots->isBusy(); }));
    ASSERT_TRUE(screenshots->image().has_value());
    EXPECT_EQ(toolTitles(), (QStringList{"Edit an Image File", "Add Images or Recordings", "Continue Editing"}));
    QScrollArea* scroll = page->page().scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-more-tools-editing"));
    // heightForWidth() is the height a card needs for its text at its present width; a lower card
    // would cut the text.
    for (QAbstractButton* card : page->toolCards()) // every card's text whole, in rows of equal height
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->accessibleName().toStdString();
    page->toolCards().at(2)->click();
    EXPECT_EQ(edited, QStringList{QStringLiteral("(current)")});

    // Clearing also ends later, so the picture is awaited until it is gone. Only then does the
    // card list go back to two.
    screenshots->clear(std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return !screenshots->image().has_value(); }));
    EXPECT_EQ(toolTitles(), (QStringList{"Edit an Image File", "Add Images or Recordings"}));
    // The picture closed after the card was drawn: the card does nothing.
    page->continueEditing();
    // Still 1, from the click before the picture was closed: continuing asks for a picture at the
    // time of the call and does not rely on the card having been there.
    EXPECT_EQ(edited.size(), 1);
}

} // namespace
} // namespace talvorn
