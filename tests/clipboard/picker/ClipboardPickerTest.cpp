/*
 * Drives the clipboard picker from key press to pasted text with a fake keyboard, a fake clipboard
 * and a simulated window manager. Showing the picker notes the window in front; choosing a record
 * copies it, brings that window back and only then sends the paste keys, so the tests move focus
 * away and watch what is copied, activated and sent. Other tests cover placement, stored
 * preferences, global shortcuts and the view that draws the controller's results. Much of this
 * finishes later, so tests wait on a job or a condition before checking.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerView.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QPushButton>
#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeySender.h"

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Choice = ClipboardPickerController::Choice;
using Target = ClipboardPickerController::Target;

// The fake's keys, noting what was on the clipboard at each paste.
class PasteRecorder final : public platform::KeySender {
public:
    // Both arguments are kept as references, so the fake keys and the clipboard must outlive the
    // recorder.
    PasteRecorder(platform::FakeKeySender& keys, const platform::Pasteboard& board)
        : m_keys(keys)
        , m_board(board) {}
    bool canPostKeys() const override { return m_keys.canPostKeys(); }
    std::optional<quint32> keyCodeForCharacter(const QString& c) const override { return m_keys.keyCodeForCharacter(c); }
    void postKeyPress(quint32 keyCode, platform::KeyModifiers modifiers, platform::InjectionMark mark) override {
        // The text is read before the key press is passed on, so it is what a program would paste
        // at that moment. A clipboard without text adds an empty string, which keeps one item per
        // key press.
        pasted.append(m_board.string().value_or(QString()));
        m_keys.postKeyPress(keyCode, modifiers, mark);
    }
    void postBackspaces(int count, platform::InjectionMark mark) override { m_keys.postBackspaces(count, mark); }
    Chord pasteChord() const override { return m_keys.pasteChord(); }
    platform::KeyModifiers heldModifiers() const override { return m_keys.heldModifiers(); }
    bool nonModifierKeyHeld() const override { return m_keys.nonModifierKeyHeld(); }
    quint32 focusedWindow() const override { return m_keys.focusedWindow(); }

    QStringList pasted;

private:
    platform::FakeKeySender& m_keys;
    const platform::Pasteboard& m_board;
};

// Member order matters. recorder binds to keys, so keys comes first, and picker comes last so that
// it is destroyed before the fakes it was given.
class ClipboardPickerTest : public ClipboardControllerFixture {
protected:
    platform::FakeHotKeys hotKeys;
    platform::FakeKeySender keys;
    PasteRecorder recorder{keys, board};
    // Stands for the window that was in front when the picker is asked to open; an empty value
    // means there is nothing to paste into.
    std::optional<Target> frontWindow = Target{42, 500};
    QList<quint32> activated;
    // Whether the window manager lets an activated window come forward, and how long it takes.
    bool activationWorks = true;
    // Zero moves the focus inside the activation call itself; a longer time moves it from a timer,
    // after the call has returned.
    std::chrono::milliseconds activationTakes{0};
    std::unique_ptr<ClipboardPickerController> picker;

    // Watching starts before the first copy, and the clock moves on by one for each, so the
    // library holds three records with distinct times, stored oldest first.
    void SetUp() override {
        keys.setFocusedWindow(42);
        keys.setPasteChord({55, platform::KeyModifier::control});
        startWatching();
        for (const QString& text : {QStringLiteral("oldest"), QStringLiteral("middle"), QStringLiteral("newest")}) {
            now += 1;
            copyText(text);
            tick();
        }
        // The front window is read through a lambda at the time it is needed, so a test can change
        // frontWindow after the picker exists. The trimming lambda makes plain-text pastes
        // recognisable: they lose their outer spaces.
        picker = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
            *controller, defaults, std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
            recorder, board, [this] { return frontWindow; },
            [this](quint32 window) {
                // The request is recorded even when activation is set to fail, so a test can tell
                // a window that was never asked for from one that did not come.
                activated.append(window);
                if (activationWorks && activationTakes.count() == 0)
                    keys.setFocusedWindow(window);
                else if (activationWorks)
                    QTimer::singleShot(activationTakes, [this, window] { keys.setFocusedWindow(window); });
            },
            [](qint64) { return true; }, [](const QString& text) { return text.trimmed(); }, {}, {}});
        picker->setEnabled(true);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    void waitFor(const std::shared_ptr<ClipboardJob>& job) {
        ASSERT_TRUE(job);
        ASSERT_TRUE(waitUntil([&] { return job->isFinished(); }));
    }
    // No message and an empty message look the same here, which is enough for comparing with a
    // given text.
    QString pickerMessage() const { return picker->message().value_or(QString()); }
    int pastes() const { return int(keys.sent().size()); }
};

TEST_F(ClipboardPickerTest, resultsListFavoritesFirstThenHistoryNewestFirstFilteredByTheQuery) {
    const QUuid oldest = controller->library().entries.first().id;
    // The oldest record is made the favorite because by time alone it would come last. Its place
    // at the front can then only come from being a favorite.
    wait(controller->saveToFavorites({oldest}, controller->library().collections.first().id, controller->revision()));
    QStringList titles;
    for (const ClipboardEntry& entry : picker->results())
        titles.append(entry.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("oldest"), QStringLiteral("newest"), QStringLiteral("middle")}));
    // The outer spaces of the query must not count, or "middle" would not be found.
    picker->setQuery(QStringLiteral("  mid "));
    ASSERT_EQ(picker->results().size(), 1);
    EXPECT_EQ(picker->results().first().title, QStringLiteral("middle"));
    // A selection beyond the list falls back to the first record.
    picker->setQuery(QString());
    picker->setSelection(7);
    EXPECT_EQ(picker->selectedEntry()->title, QStringLiteral("oldest"));
    // Moves stop at the ends instead of wrapping: from the first of three records, -10 stays at 0
    // and +10 ends at 2.
    picker->moveSelection(-10);
    EXPECT_EQ(picker->selection(), 0);
    picker->moveSelection(10);
    EXPECT_EQ(picker->selection(), 2);
}

TEST_F(ClipboardPickerTest, returnPastesTheSelectedRecordIntoTheWindowThatWasInFront) {
    // The target has to be noted here, while window 42 is still in front; the focus moves to 7
    // right afterwards.
    picker->showPicker();
    EXPECT_TRUE(picker->isShown());
    // The picker's own panel has the focus while it is open.
    keys.setFocusedWindow(7);
    // The selection starts on "newest", so one step down selects "middle", the text expected on
    // the clipboard below.
    EXPECT_TRUE(picker->handleKey(Qt::Key_Down, {}));
    EXPECT_TRUE(picker->handleKey(Qt::Key_Return, {}));
    EXPECT_FALSE(picker->isShown());
    // Return only starts the delivery and hands back no job, so the test waits for the key press
    // itself.
    ASSERT_TRUE(waitUntil([&] { return pastes() == 1; }));
    EXPECT_EQ(activated, QList<quint32>{42});
    EXPECT_EQ(board.string(), QStringLiteral("middle"));
    EXPECT_EQ(keys.sent().first().keyCode, 55u);
    EXPECT_EQ(keys.sent().first().window, 42u);
    // The picker's copy is not recorded as a new copy.
    tick();
    // Still the three records from the fixture, although the clipboard changed and was checked
    // again.
    EXPECT_EQ(controller->library().entries.size(), 3);
}

TEST_F(ClipboardPickerTest, aTargetThatComesBackLateOnABusyMachineIsStillPastedInto) {
    // The window takes 600 ms to come back, so the delivery has to keep waiting after asking for
    // it instead of checking the focus once.
    activationTakes = std::chrono::milliseconds(600);
    QSignalSpy told(picker.get(), &ClipboardPickerController::notDelivered);
    picker->showPicker();
    keys.setFocusedWindow(7);
    waitFor(picker->choose(*picker->selectedEntry(), Choice::paste));
    ASSERT_EQ(pastes(), 1) << "message: " << pickerMessage().toStdString();
    // A late but successful paste must not also be reported as undelivered.
    EXPECT_EQ(told.size(), 0);
    EXPECT_EQ(keys.sent().first().window, 42u);
    EXPECT_EQ(board.string(), QStringLiteral("newest"));
}

TEST_F(ClipboardPickerTest, whenTheTargetDoesNotComeBackNothingIsPastedAndTheRecordStaysCopied) {
    // Focus stays on window 7, so the paste keys would land in the wrong program if they were sent
    // anyway.
    activationWorks = false;
    QSignalSpy told(picker.get(), &ClipboardPickerController::notDelivered);
    const QString message = QStringLiteral("Copied. The window you were in did not come back to the front, so "
                                           "nothing was pasted; paste with Ctrl+V.");
    // The panel is closed by then: the user, in another program, is told at each try, the same words too.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        picker->showPicker();
        keys.setFocusedWindow(7);
        waitFor(picker->choose(*picker->selectedEntry(), Choice::paste));
        EXPECT_EQ(pastes(), 0);
        EXPECT_EQ(board.string(), QStringLiteral("newest"));
        EXPECT_EQ(pickerMessage(), message);
        // The count grows with each attempt, so a repeated message is announced again and not
        // dropped for being equal to the last one.
        ASSERT_EQ(told.size(), attempt);
        EXPECT_EQ(told.last().at(0).toString(), QStringLiteral("Copied, Not Pasted"));
        EXPECT_EQ(told.last().at(1).toString(), message);
    }
}

TEST_F(ClipboardPickerTest, aRecordWhoseCopyIsDeclinedIsNeverPasted) {
    // The launcher hands a record it listed earlier; history dropped it meanwhile, so the copy is
    // declined and the paste keys must not paste whatever the clipboard holds instead.
    const ClipboardEntry middle = controller->library().entries.at(1);
    // The record is held as a copy, so it can still be handed over after the library has lost it.
    // Index 1 is the middle one because the library runs oldest first.
    ASSERT_EQ(middle.title, QStringLiteral("middle"));
    wait(controller->removeEntries({middle.id}, controller->revision()));
    // deliver() takes its target directly, so this path works without the panel ever being shown.
    waitFor(picker->deliver(middle, Choice::paste, Target{42, 500}));
    EXPECT_EQ(pastes(), 0);
    // "newest" was on the clipboard before the delivery, which shows that the declined copy wrote
    // nothing.
    EXPECT_EQ(board.string(), QStringLiteral("newest"));
}

TEST_F(ClipboardPickerTest, choicesCopyOnlyPasteOrPasteAsPlainText) {
    picker->showPicker();
    // Shift with Return copies without pasting, although a target window is available.
    EXPECT_TRUE(picker->handleKey(Qt::Key_Return, Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([&] { return pickerMessage() == QStringLiteral("Copied. Paste with Ctrl+V."); }));
    EXPECT_EQ(pastes(), 0);

    // Opened over this application itself: nothing to paste into.
    frontWindow.reset();
    // With no target the paste choice ends as a plain copy, with the same message as asking for a
    // copy only.
    picker->showPicker();
    waitFor(picker->choose(*picker->selectedEntry(), Choice::paste));
    EXPECT_EQ(pickerMessage(), QStringLiteral("Copied. Paste with Ctrl+V."));

    frontWindow = Target{42, 500};
    now += 1;
    copyText(QStringLiteral("  spaced  "));
    tick();
    picker->showPicker();
    waitFor(picker->choose(*picker->selectedEntry(), Choice::plain));
    // The text passed through the trimming function given in SetUp: "  spaced  " was copied and
    // "spaced" is pasted.
    EXPECT_EQ(board.string(), QStringLiteral("spaced"));
    EXPECT_EQ(pastes(), 1);
    tick();
    // Four is the fixture's three plus the spaced copy. The trimmed text the picker wrote itself
    // adds no fifth.
    EXPECT_EQ(controller->library().entries.size(), 4);
}

TEST_F(ClipboardPickerTest, aFailedPlainWriteIsReportedAndNotPasted) {
    // Writes are refused only now, after SetUp has filled the library, so the choice has a record
    // to work on.
    board.refuseWrites(true);
    picker->showPicker();
    QSignalSpy told(picker.get(), &ClipboardPickerController::notDelivered);
    waitFor(picker->choose(*picker->selectedEntry(), Choice::plain));
    EXPECT_EQ(pastes(), 0);
    EXPECT_EQ(pickerMessage(), ClipboardError::of(ClipboardError::Kind::copyFailed).message);
    // The failure is told once, under a different title from the one used when the copy worked and
    // only the paste did not.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().at(0).toString(), QStringLiteral("Not Copied"));
}

TEST_F(ClipboardPickerTest, twoDeliveriesNeverInterleave) {
    // The first delivery waits for held modifiers; the second must not copy meanwhile.
    keys.setHeldModifiers(platform::KeyModifier::control);
    // The modifiers count as held for the first reads and are then let go, which keeps the first
    // delivery waiting without a timer.
    keys.releaseModifiersAfterReads(4);
    const QList<ClipboardEntry> list = picker->results();
    const auto first = picker->deliver(list[0], Choice::paste, Target{42, 500});
    // Requested while the first is still unfinished. If it copied at once, the first paste would
    // pick up "middle", and the recorder would show that text first.
    const auto second = picker->deliver(list[1], Choice::paste, Target{42, 500});
    ASSERT_TRUE(waitUntil([&] { return second->isFinished(); }));
    // The second delivery may finish only after the first, so waiting for the second is enough.
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(recorder.pasted, (QStringList{QStringLiteral("newest"), QStringLiteral("middle")}));
}

TEST_F(ClipboardPickerTest, keysPinDeleteAndCloseLeaveThePanelAsTheySay) {
    picker->showPicker();
    EXPECT_TRUE(picker->handleKey(Qt::Key_P, Qt::ControlModifier));
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_TRUE(picker->isShown());
    // The pinned record was the selected one, "newest", which is last in the library. As the only
    // favorite it also keeps row 0 of the results.
    EXPECT_TRUE(controller->library().entries.last().isFavorite());
    // Row 2 is "oldest", the last result. Deleting it leaves two records, so the selection has to
    // drop from 2 to 1 to stay inside the list.
    picker->setSelection(2);
    EXPECT_TRUE(picker->handleKey(Qt::Key_Backspace, Qt::ControlModifier));
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(controller->library().entries.size(), 2);
    EXPECT_EQ(picker->selection(), 1);
    // Control-5 with fewer results is the picker's key and does nothing.
    EXPECT_TRUE(picker->handleKey(Qt::Key_5, Qt::ControlModifier));
    // The return value tells whether the picker took the key. Letters it has no use for are
    // refused, with or without Control.
    EXPECT_FALSE(picker->handleKey(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(picker->handleKey(Qt::Key_A, {}));
    EXPECT_TRUE(picker->handleKey(Qt::Key_Escape, {}));
    EXPECT_FALSE(picker->isShown());
}

TEST_F(ClipboardPickerTest, placementKeepsThePanel8PointsInsideTheUsableArea) {
    const QSize panel{420, 500};
    // Across, the panel is centered: (1440 - 420) / 2 = 510. Down, it sits above the exact middle,
    // which would be 200.
    EXPECT_EQ(ClipboardPickerController::placement(ClipboardPickerPlacement::center, {}, panel, QRect(0, 0, 1440, 900)),
              QPoint(510, 92));
    // With room on all sides the corner lies 24 left of the pointer and 16 above it: 100 - 24 = 76
    // and 100 - 16 = 84.
    EXPECT_EQ(ClipboardPickerController::placement(ClipboardPickerPlacement::pointer, {100, 100}, panel, QRect(0, 0, 1440, 900)),
              QPoint(76, 84));
    // The offsets would give 1411 and 874, far over the edge. The limits are 1440 - 420 - 8 = 1012
    // and 900 - 500 - 8 = 392.
    EXPECT_EQ(ClipboardPickerController::placement(ClipboardPickerPlacement::pointer, {1435, 890}, panel, QRect(0, 0, 1440, 900)),
              QPoint(1012, 392));
    // The second screen starts at x = 1440, so limits are taken from the area's own edges and not
    // from zero: 2000 - 24 = 1976 lies inside and is kept.
    EXPECT_EQ(ClipboardPickerController::placement(ClipboardPickerPlacement::pointer, {2000, 100}, panel,
                                                   QRect(1440, 0, 1920, 1080)),
              QPoint(1976, 84));
}

TEST_F(ClipboardPickerTest, preferencesAreReadLenientlyAndWrittenOnlyWhenChanged) {
    EXPECT_EQ(ClipboardPickerPreferences::fromJson("not json"), ClipboardPickerPreferences());
    // One bad value does not spoil the rest: "yes" is no boolean, so pastes keeps its default of
    // true while the placement is still taken.
    const auto centered = ClipboardPickerPreferences::fromJson(R"({"placement":"center","pastes":"yes"})");
    EXPECT_EQ(centered.placement, ClipboardPickerPlacement::center);
    EXPECT_TRUE(centered.pastes);
    EXPECT_EQ(centered.shortcuts, ClipboardPickerPreferences::defaultShortcuts());
    // An empty set of shortcuts is a choice and stays empty; the defaults come in only when the
    // key is absent, as just above.
    EXPECT_TRUE(ClipboardPickerPreferences::fromJson(R"({"shortcuts":{}})").shortcuts.isEmpty());
    const auto shiftOnly = ClipboardPickerPreferences::fromJson(
        R"({"shortcuts":{"picker":{"keyCode":9,"keyLabel":"V","modifiers":8},"other":{"keyCode":9,"keyLabel":"V","modifiers":5}}})");
    // Both entries are dropped, and the defaults do not come back in their place.
    EXPECT_TRUE(shiftOnly.shortcuts.isEmpty());

    // True is already the value in force, so nothing is written.
    picker->setPastes(true);
    EXPECT_FALSE(defaults.value(ClipboardPickerPreferences::defaultsKey));
    picker->setShortcut(ClipboardShortcutAction::plainPaste, KeyboardShortcut{9, QStringLiteral("V"), ShortcutModifiers(3)});
    const auto stored = ClipboardPickerPreferences::fromJson(defaults.value(ClipboardPickerPreferences::defaultsKey)->toByteArray());
    // Only one shortcut was set, yet two are stored: the whole set is written, not just the
    // change.
    EXPECT_EQ(stored.shortcuts.size(), 2);
}

TEST_F(ClipboardPickerTest, theShortcutTogglesThePickerAndConflictsAreNotRegistered) {
    // With the flag false and no names listed, the picker's shortcut is registered.
    picker->applyShortcutContext(false, {});
    EXPECT_EQ(picker->shortcutStates().value(QStringLiteral("picker")), GlobalHotKeyRegistrationState::active);
    picker->handleShortcut(QStringLiteral("picker"));
    EXPECT_TRUE(picker->isShown());
    picker->handleShortcut(QStringLiteral("picker"));
    EXPECT_FALSE(picker->isShown());
    // The listed name counts as taken, so the same shortcut now reports a conflict instead of
    // being active.
    picker->applyShortcutContext(false, {QStringLiteral("picker")});
    EXPECT_EQ(picker->shortcutStates().value(QStringLiteral("picker")), GlobalHotKeyRegistrationState::conflict);
    // With the flag true no shortcut has a state at all, not even a conflict.
    picker->applyShortcutContext(true, {});
    EXPECT_TRUE(picker->shortcutStates().isEmpty());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(ClipboardPickerTest, theViewListsNumberedRowsAndSaysWhyWhenNothingMatches) {
    ClipboardPickerView view(*picker);
    picker->showPicker();
    auto* list = view.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("newest"));
    // Row numbers start at 1 while the list's own rows start at 0.
    EXPECT_EQ(list->item(0)->data(ClipboardPickerView::numberRole).toInt(), 1);
    EXPECT_EQ(list->item(0)->data(ClipboardPickerView::symbolRole).toString(), QStringLiteral("text.alignleft"));
    const ClipboardEntry& first = controller->library().entries.first();
    // "oldest" has six characters, and 300 seconds after its creation reads as five minutes.
    EXPECT_EQ(ClipboardPickerView::recordDetails(first, first.createdAt + 300),
              QStringLiteral("6 characters · from Text Editor · 5 minutes ago"));
    // Blank edges are trimmed and the inner line break becomes a visible sign, so a text of
    // several lines fits one row.
    EXPECT_EQ(ClipboardPickerView::rowTitle(textEntry(QStringLiteral("\n one\ntwo \n"))), QStringLiteral("one ⏎ two"));
    // Pointing at a row selects it and the preview follows; typing selects the first row again.
    emit list->itemEntered(list->item(2));
    EXPECT_EQ(picker->selection(), 2);
    // The labels are collected once and asked again after each change, so this relies on the view
    // reusing its labels rather than creating new ones.
    const auto labels = view.findChildren<QLabel*>();
    const auto shows = [&](const QString& text) {
        // The view itself is never shown here. isVisibleTo() tells whether a label would be
        // visible if the view were, which an ordinary visibility check could not.
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
            return label->isVisibleTo(&view) && label->text() == text;
        });
    };
    EXPECT_TRUE(shows(QStringLiteral("oldest")));
    picker->setSelection(0);
    writeShot(view, QStringLiteral("clipboard-picker"));
    picker->setQuery(QStringLiteral("  "));
    picker->setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(shows(QStringLiteral("Nothing matches “zzz”.")));
    writeShot(view, QStringLiteral("clipboard-picker-empty"));
}

TEST_F(ClipboardPickerTest, theKeyHintsAreEachDrawnWholeBesideTheirWords) {
    ClipboardPickerView view(*picker);
    view.show();
    picker->showPicker();
    // The positions and widths measured below exist only once the layout has run.
    QCoreApplication::processEvents();
    QList<QLabel*> hints;
    // The hints are recognised by their font size in the style sheet, so changing that size in the
    // view, or using it for another label, changes the count below.
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->styleSheet().contains(QStringLiteral("font-size: 10px")) && label->isVisibleTo(&view))
            hints.append(label);
    ASSERT_EQ(hints.size(), 10) << "five keys with their words";
    for (qsizetype i = 0; i < hints.size(); ++i) {
        // Labels may sit in different parents, so each is mapped to the view's coordinates before
        // being compared.
        const QRect one(hints[i]->mapTo(&view, QPoint()), hints[i]->size());
        // A label narrower than its size hint would have its text cut off.
        EXPECT_GE(hints[i]->width(), hints[i]->sizeHint().width()) << hints[i]->text().toStdString();
        EXPECT_TRUE(view.rect().contains(one)) << hints[i]->text().toStdString();
        // Starting at i + 1 compares each pair once and never a label with itself, which would
        // always intersect.
        for (qsizetype j = i + 1; j < hints.size(); ++j) {
            const QRect other(hints[j]->mapTo(&view, QPoint()), hints[j]->size());
            EXPECT_FALSE(one.intersects(other)) << hints[i]->text().toStdString() << " and " << hints[j]->text().toStdString();
        }
    }
}

TEST_F(ClipboardPickerTest, historyOffWithNothingToShowOffersToTurnItOn) {
    // Both steps are needed for the offer: history off, and no records left to list.
    controller->stopMonitoring();
    wait(controller->clearHistory(controller->revision()));
    ClipboardPickerView view(*picker);
    picker->showPicker();
    // findChild() returns a single button, so the test counts on this being the one it finds in
    // the view.
    auto* button = view.findChild<QPushButton*>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisibleTo(&view));
    EXPECT_EQ(button->text(), QStringLiteral("Turn On History"));
    button->click();
    // Checked straight after the click, without waiting: history is on and the button gone by the
    // time click() returns.
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_FALSE(button->isVisibleTo(&view));
}

TEST_F(ClipboardPickerTest, imageRecordsShowTheirThumbnailInTheRowAndTheirPictureInThePreview) {
    // Starting from an empty cache makes the picture load during the test; clearing it again at
    // the end leaves nothing for the tests that follow.
    ClipboardPictureLoader::clearCache();
    now += 1;
    board.copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("image/png"), pngBytes(320, 200, Qt::darkCyan)}}});
    tick();
    now += 1;
    // The link is copied after the picture, so it takes row 0 and the picture has to be selected
    // explicitly further down.
    copyText(QStringLiteral("https://example.org/page"));
    tick();
    ClipboardPickerView view(*picker);
    view.show();
    picker->showPicker();
    auto* list = view.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    QListWidgetItem* image = nullptr;
    // The row is found by its symbol, not by a fixed position. The item pointer is used across the
    // waits below, so the list must not be rebuilt meanwhile.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(ClipboardPickerView::symbolRole).toString() == QStringLiteral("photo"))
            image = list->item(row);
    ASSERT_TRUE(image);
    // The thumbnail arrives after the row does; until then the role holds nothing that converts to
    // an image.
    ASSERT_TRUE(waitUntil([&] { return image->data(ClipboardPickerView::thumbnailRole).canConvert<QImage>(); }));
    EXPECT_FALSE(image->data(ClipboardPickerView::thumbnailRole).value<QImage>().isNull());
    EXPECT_EQ(list->item(0)->data(ClipboardPickerView::symbolRole).toString(), QStringLiteral("link"));
    // The image record selected: its full picture, at most 110 high, and its size in the details.
    picker->setSelection(list->row(image));
    const auto pictures = view.findChildren<QLabel*>();
    // At a height of 110 a 320 × 200 picture is 110 × 320 / 200 = 176 wide, so the lower bound of
    // 100 leaves room for it and rules out small icons.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(pictures.begin(), pictures.end(), [&](QLabel* label) {
            return label->isVisibleTo(&view) && !label->pixmap().isNull() && label->pixmap().height() <= 110
                   && label->pixmap().width() > 100;
        });
    }));
    // Only the beginning is compared, as the details go on after the picture's size.
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [&](QLabel* label) {
        return label->isVisibleTo(&view) && label->text().startsWith(QStringLiteral("320 × 200 · "));
    }));
    writeShot(view, QStringLiteral("clipboard-picker-image"));
    ClipboardPictureLoader::clearCache();
}

TEST_F(ClipboardPickerTest, aLongTextShowsItsBeginningInItsRowWithoutSplittingACharacter) {
    // Cut where a row has long been full, at a pair of surrogates.
    const QString text = QString(199, QLatin1Char('a')) + QStringLiteral("😀") + QString(20'000, QLatin1Char('b'));
    // The emoji takes two UTF-16 units, at positions 199 and 200, so a cut after 200 units would
    // keep its first half only.
    now += 1;
    copyText(text);
    tick();
    ClipboardPickerView view(*picker);
    picker->showPicker();
    auto* list = view.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    ASSERT_GT(list->count(), 0);
    const QString row = list->item(0)->text();
    EXPECT_TRUE(row.startsWith(QString(199, QLatin1Char('a'))));
    // The whole text has 199 + 2 + 20,000 = 20,201 units, so a row under 300 has really been cut.
    EXPECT_LT(row.size(), 300);
    EXPECT_EQ(QString::fromUtf8(row.toUtf8()), row); // no lone surrogate, which would come back as U+FFFD
}

// Many long records, more than the list shows: titles are cut within the row, and the list never
// scrolls sideways.
TEST_F(ClipboardPickerTest, theListHasNoSidewaysScrollingWithManyLongRecords) {
    ClipboardPickerView view(*picker);
    picker->showPicker();
    view.resize(420, 520);
    view.show();
    // The copies arrive while the view is open, so its list grows from the fixture's three rows to
    // 33 as it would in use.
    for (int i = 0; i < 30; ++i) {
        now += 1;
        copyText(QStringLiteral("a long copied line number %1 that goes on and on well past the edge of the picker panel").arg(i));
        tick();
    }
    auto* list = view.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    // A search that finds one row: the list has no vertical scroll bar, and its rows are measured
    // across all of it. Then the search is cleared and the rows fill the list past its height: the
    // vertical scroll bar that appears takes its width from the viewport the rows were measured in.
    picker->setQuery(QStringLiteral("number 29"));
    // Only the last copy contains "number 29". The row's width is part of the condition, because
    // the case needs rows measured without a scroll bar first.
    ASSERT_TRUE(waitUntil([&] {
        return list->count() == 1 && !list->verticalScrollBar()->isVisible() && list->visualItemRect(list->item(0)).width() > 0;
    }, 3000)) << "one row found, laid out";
    picker->setQuery(QString());
    ASSERT_TRUE(waitUntil([&] { return list->count() > 20 && list->verticalScrollBar()->isVisible(); }, 3000))
        << "more rows than the list shows";
    // A horizontal bar would come with the layout that follows the vertical one.
    waitUntil([&] { return list->horizontalScrollBar()->maximum() > 0; }, 300);
    // The wait above is expected to run out: its result goes unused, and it only gives an unwanted
    // horizontal bar 300 ms to appear before this check.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_LE(list->visualItemRect(list->item(0)).right(), list->viewport()->width());
    // Guards the other side: rows made too narrow would also avoid sideways scrolling. Two pixels
    // are allowed for the edges.
    EXPECT_GE(list->visualItemRect(list->item(0)).width(), list->viewport()->width() - 2) << "a row spans the list";
    writeShot(view, QStringLiteral("clipboard-picker-long"));
}

} // namespace
} // namespace talvorn
