/*
 * Plays whole switcher sessions against a real controller: a shortcut press or present() opens
 * one, keys and modifier changes move the choice, and a release, Return, Escape, command or
 * outside event ends it. Input comes in through the fake keyboard, and results are read from the
 * controller, its panel and cards, and the requests left with the fake window system. Changes the
 * controller answers from the event queue need settle() before they are checked. Windows are named
 * by their small fixture ids, which the helpers translate from the controller's own QUuid ids.
 */
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/windows/switcher/SwitcherPanel.h"
#include "TALVORN/windows/switcher/SwitcherPanelView.h"
#include "TALVORN/windows/switcher/SwitcherWindowCard.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "tests/windows/switcher/SwitcherTestFixture.h"

#include "tests/kit/AccessibleEvents.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QSignalSpy>

namespace talvorn {
namespace {

using platform::FakeWindowSystem;
using platform::HeldKey;
constexpr quint32 option = platform::HotKeyCombination::option;
constexpr quint32 shift = platform::HotKeyCombination::shift;

// The fixture comes anew for each test, with windows 1 to 4 and no stored preferences. The
// controllers are locals of the test bodies, so they go before the fakes they use.
class WindowSwitcherControllerTest : public ::testing::Test, public testing::SwitcherFixture {
protected:
    // Picks the activate requests out of everything asked of the window system, in the order made.
    // An empty list means that no switch was attempted.
    QList<quint32> activated() const {
        QList<quint32> ids;
        for (const FakeWindowSystem::Request& request : windows.requests()) {
            if (request.kind == FakeWindowSystem::Request::Kind::activate)
                ids.append(request.window);
        }
        return ids;
    }
    // Looks the selected id up in the current list, so it gives nothing when there is no selection
    // and also when the selected window is no longer listed.
    std::optional<quint32> selectedWindow(const WindowSwitcherController& controller) const {
        for (const SwitcherWindow& window : controller.windows()) {
            if (controller.selectedID() == window.id)
                return window.windowID;
        }
        return std::nullopt;
    }
    QList<quint32> listed(const WindowSwitcherController& controller) const {
        QList<quint32> ids;
        // Reads windowID without checking it, so use this helper just where each listed window has
        // one.
        for (const SwitcherWindow& window : controller.windows())
            ids.append(*window.windowID);
        return ids;
    }
    // The modifiers default to option, as if the shortcut were still held down. Pass 0 for a key
    // pressed after the release.
    static HeldKey key(HeldKey::Kind kind, quint32 modifiers = option, QString text = {}) {
        return HeldKey{kind, modifiers, std::move(text)};
    }
};

TEST_F(WindowSwitcherControllerTest, RegistersAltTabWhileTheModuleIsUsableAndNothingWhenOff) {
    auto controller = make();
    EXPECT_TRUE(controller->isEnabled());
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::active);
    ASSERT_TRUE(input.grabs().contains(0));
    // Grab 0 is the primary shortcut, the same number the tests hand to pressShortcut().
    EXPECT_EQ(input.grabs().value(0), (platform::HotKeyCombination{48, option}));
    EXPECT_EQ(host.primary, SwitcherPreferences::defaultShortcut());

    // The host announces the change and the controller takes up the new state from the queue,
    // hence settle() before the checks.
    host.setSwitcherModuleEnabled(false);
    settle();
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::inactive);
    EXPECT_TRUE(input.grabs().isEmpty());
    // Asking for the panel directly must do nothing either while the module is off.
    controller->present();
    EXPECT_FALSE(controller->isPresented());
}

TEST_F(WindowSwitcherControllerTest, ConflictsComeFromTheModelAndFromOtherPrograms) {
    // The host reports the conflict before anything is registered, so the controller does not even
    // try to grab the key.
    host.conflicts = {QStringLiteral("primary")};
    auto controller = make();
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::conflict);
    EXPECT_TRUE(input.grabs().isEmpty());

    host.conflicts.clear();
    // Now the host sees no conflict, but another program holds the combination. The grab itself
    // fails, and that has to end in the same state.
    input.takeElsewhere({48, option});
    controller->applyShortcuts(true);
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::conflict);

    // A recorder open anywhere pauses the keys.
    host.setShortcutRecording(true);
    settle();
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::inactive);
}

TEST_F(WindowSwitcherControllerTest, HeldShortcutShowsThePanelStepsAndReleaseActivates) {
    auto controller = make();
    QSignalSpy shown(controller.get(), &WindowSwitcherController::panelShown);
    // The second argument tells whether Shift was down, which steps backwards. Without a third
    // argument the shortcut's modifier counts as still held, so a session opens and waits.
    ASSERT_TRUE(input.pressShortcut(0, false));
    EXPECT_TRUE(controller->isPresented());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(input.isHoldingKeyboard());
    EXPECT_TRUE(controller->usesHeldModifier());
    EXPECT_EQ(listed(*controller), (QList<quint32>{1, 2, 3, 4}));
    // The focused window leads; the first press selects the one after it.
    EXPECT_EQ(selectedWindow(*controller), 2u);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->view()->cards().size(), 4);
    EXPECT_EQ(controller->panel()->view()->footerHint(), QStringLiteral("Release to switch · Esc cancels"));

    // From window 2 the three presses go to 3, back to 2 and to 3 again.
    input.pressShortcut(0, false); // again while held: a step
    input.pressShortcut(0, true);  // with Shift: back
    input.pressShortcut(0, false);
    EXPECT_EQ(selectedWindow(*controller), 3u);

    // No modifiers remain down: the release confirms the choice, lets the keyboard go and takes
    // the panel away.
    input.changeModifiers(0);
    EXPECT_FALSE(controller->isPresented());
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_FALSE(input.isHoldingKeyboard());
    EXPECT_EQ(activated(), QList<quint32>{3});
}

TEST_F(WindowSwitcherControllerTest, AQuickTapSwitchesWithoutShowingThePanel) {
    auto controller = make();
    QSignalSpy shown(controller.get(), &WindowSwitcherController::panelShown);
    // The third argument holds the modifiers still down when the press is handled. With 0 the key
    // was already let go, so the choice is confirmed at once: window 2, the one after the front
    // window.
    input.pressShortcut(0, false, 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(controller->isPresented());
    EXPECT_EQ(activated(), QList<quint32>{2});
}

TEST_F(WindowSwitcherControllerTest, ShiftFromTheFrontSelectsTheLastAndEscapeCancels) {
    auto controller = make();
    // Stepping back from window 1 at the front wraps round to the last of the four.
    input.pressShortcut(0, true);
    EXPECT_EQ(selectedWindow(*controller), 4u);
    input.pressKey(key(HeldKey::Kind::escape));
    EXPECT_FALSE(controller->isPresented());
    EXPECT_FALSE(input.isHoldingKeyboard());
    // Escape ends the session without asking for an activation, so the front window stays as it
    // was.
    EXPECT_TRUE(activated().isEmpty());
}

// The panel is made ahead when the switcher is turned on, before any session knows how many columns
// its cards take: the first session's 30 cards must still come in rows, not in one column.
TEST_F(WindowSwitcherControllerTest, TheFirstSessionAfterTurningOnLaysItsCardsInRows) {
    // Adds windows 5 to 30 to the fixture's four, which makes the 30 cards checked below.
    for (quint32 id = 5; id <= 30; ++id) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = 100 + id;
        window.title = QStringLiteral("Window %1").arg(id);
        window.ownerName = QStringLiteral("App %1").arg(id);
        window.applicationId = QStringLiteral("org.example.app%1").arg(id);
        window.frame = QRect(int(10 * id), int(8 * id), 600, 400);
        windows.addWindow(window);
    }
    // Window 1 is made the active one again after the additions, so the session starts from it as
    // in the other tests.
    windows.setActiveWindow(1);
    // Off before make(), so that turning the switcher on is a step of its own, followed by
    // settle() to let the work it queues run before the first press.
    host.enabled = false;
    auto controller = make();
    host.setSwitcherModuleEnabled(true);
    settle();
    ASSERT_TRUE(input.pressShortcut(0, false));
    ASSERT_NE(controller->panel(), nullptr);
    const int columns = controller->gridColumns();
    // With one column the later comparison could not tell rows from a single column, so the test
    // stops here in that case.
    ASSERT_GT(columns, 1);
    const QList<SwitcherWindowCard*> cards = controller->panel()->view()->cards();
    ASSERT_EQ(cards.size(), 30);
    EXPECT_EQ(controller->panel()->view()->cardColumns(), columns);
    input.pressKey(key(HeldKey::Kind::escape));
}

TEST_F(WindowSwitcherControllerTest, ArrowsMoveByOneOrByARowAndReturnConfirms) {
    auto controller = make();
    input.pressShortcut(0, false);
    // Read from the controller because the number depends on the layout; the expectation for the
    // down key is worked out from it.
    const int columns = controller->gridColumns();
    ASSERT_GE(columns, 1);
    input.pressKey(key(HeldKey::Kind::right));
    EXPECT_EQ(selectedWindow(*controller), 3u);
    input.pressKey(key(HeldKey::Kind::left));
    input.pressKey(key(HeldKey::Kind::left));
    EXPECT_EQ(selectedWindow(*controller), 1u);
    input.pressKey(key(HeldKey::Kind::down));
    // Down adds one row's worth of cards and wraps among the four. From index 0, three columns
    // would lead to window 4, and four columns back to window 1.
    EXPECT_EQ(selectedWindow(*controller), 1u + quint32(columns % 4));
    // Keys held with other modifiers than the shortcut's are not the switcher's.
    input.pressKey(key(HeldKey::Kind::returnKey, option | shift));
    EXPECT_TRUE(controller->isPresented());
    // Kept before Return, since the session and its selection are over by the time the request is
    // checked.
    const std::optional<quint32> chosen = selectedWindow(*controller);
    input.pressKey(key(HeldKey::Kind::returnKey));
    EXPECT_FALSE(controller->isPresented());
    EXPECT_EQ(activated(), QList<quint32>{*chosen});
}

// A session passes over the window in front on its way to the first choice before the panel shows: a
// reader hears only the choice, in the first session and in one that reuses the panel's cards.
TEST_F(WindowSwitcherControllerTest, AReaderHearsTheFirstChoiceAloneAsThePanelShows) {
    auto controller = make();
    testing::AccessibleEvents events;
    for (int session = 0; session < 2; ++session) {
        // Forgets what the previous session reported, so each round is judged on its own events.
        events.clear();
        input.pressShortcut(0, false);
        ASSERT_NE(controller->panel(), nullptr);
        // Gathers the names of the cards that reported focus, in order. Joined into one text, a
        // second report would make the comparison fail and show up by name in the message.
        QStringList focused;
        for (const auto& event : events.events)
            if (event.type == QAccessible::Focus)
                if (auto* card = qobject_cast<SwitcherWindowCard*>(event.object))
                    focused.append(card->accessibleName());
        SwitcherWindowCard* chosen = nullptr;
        for (SwitcherWindowCard* card : controller->panel()->view()->cards())
            if (card->isSelected())
                chosen = card;
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(focused.join(QStringLiteral(" | ")).toStdString(), chosen->accessibleName().toStdString())
            << "session " << session;
        // The panel has to be closed again so that the next press opens a new session and does not
        // merely step in this one.
        input.pressKey(key(HeldKey::Kind::escape));
        ASSERT_FALSE(controller->isPresented());
    }
}

TEST_F(WindowSwitcherControllerTest, AReaderIsToldTheSelectedCardAsTheChoiceMovesAndCanPressIt) {
    auto controller = make();
    input.pressShortcut(0, false);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->windowTitle(), QStringLiteral("Window Switcher"));
    SwitcherPanelView& view = *controller->panel()->view();
    // Reads what an assistive program would get: the accessible name of the window's announcer
    // widget, or an empty text when there is no announcer.
    const auto told = [&view]() -> QString {
        QWidget* announcer = KitAnnouncement::announcer(view.window());
        return announcer ? QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name) : QString();
    };
    const auto selectedCard = [&]() -> SwitcherWindowCard* {
        for (SwitcherWindowCard* card : view.cards())
            if (card->isSelected())
                return card;
        return nullptr;
    };
    // Each round checks the current card first and then moves on. The checks therefore see windows
    // 2, 3 and 4, and the last step goes back to 3, which is pressed after the loop.
    for (const HeldKey::Kind step : {HeldKey::Kind::right, HeldKey::Kind::right, HeldKey::Kind::left}) {
        SwitcherWindowCard* card = selectedCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(told(), card->accessibleName()) << "the selected card is told as the choice comes to it";
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_TRUE(item->state().selected);
        // The other cards must have given up the selected state, or a reader would be told of two
        // choices.
        for (SwitcherWindowCard* other : view.cards()) {
            if (other != card) {
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(other)->state().selected);
            }
        }
        input.pressKey(key(step));
    }
    SwitcherWindowCard* card = selectedCard();
    ASSERT_NE(card, nullptr);
    // Read before the press, because pressing ends in a switch and the selection may be gone
    // afterwards.
    const quint32 window = *selectedWindow(*controller);
    QAccessible::queryAccessibleInterface(card)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated(), QList<quint32>{window}) << "pressing a card switches to its window, as a click does";
}

TEST_F(WindowSwitcherControllerTest, ExplicitConfirmationKeepsThePanelOpenOnRelease) {
    auto controller = make();
    // Set before the session opens, so the press starts it in the mode that waits for a confirming
    // key.
    controller->updateOptions([](SwitcherOptions& options) { options.confirmation = SwitcherConfirmation::explicit_; });
    input.pressShortcut(0, false);
    EXPECT_FALSE(controller->usesHeldModifier());
    // In held mode this release would have switched. Here it leaves the panel open, and the
    // keypad's Enter confirms window 2 with no modifier down.
    input.changeModifiers(0);
    EXPECT_TRUE(controller->isPresented());
    input.pressKey(key(HeldKey::Kind::keypadEnter, 0));
    EXPECT_EQ(activated(), QList<quint32>{2});
}

TEST_F(WindowSwitcherControllerTest, SearchTakesTypedKeysEndsTheHeldModeAndNarrowsTheList) {
    auto controller = make();
    input.pressShortcut(0, false);
    // Control with the find key is accepted during a held session although it is not the
    // shortcut's own modifier. It opens the search row in place of the search button and turns the
    // release into an ordinary event.
    input.pressKey(key(HeldKey::Kind::find, platform::HotKeyCombination::control));
    EXPECT_EQ(controller->searchFocusRequest(), 1);
    EXPECT_FALSE(controller->usesHeldModifier());
    SwitcherPanelView* view = controller->panel()->view();
    EXPECT_TRUE(view->showsSearchRow());
    EXPECT_FALSE(view->showsSearchButton());
    const QRect before = controller->panel()->geometry();
    input.pressKey(key(HeldKey::Kind::find, platform::HotKeyCombination::control));
    EXPECT_EQ(controller->panel()->geometry().height(), before.height()); // grows once only

    // The letters arrive with option still down and the space with no modifier. Both have to be
    // taken as text, since the user may let go of the shortcut at some point while typing.
    for (const QChar c : QStringLiteral("app 3"))
        input.pressKey(key(HeldKey::Kind::text, c == QLatin1Char(' ') ? 0 : option, QString(c)));
    EXPECT_EQ(controller->query(), QStringLiteral("app 3"));
    // Both terms must match, and "3" is found just in the third window's title, application name
    // and bundle id. As the sole match it also becomes the selection.
    EXPECT_EQ(listed(*controller), QList<quint32>{3});
    EXPECT_EQ(selectedWindow(*controller), 3u);
    input.changeModifiers(0); // no longer confirms
    EXPECT_TRUE(controller->isPresented());

    // The query is now "app 3x", which matches nothing. The selection is cleared along with the
    // list, so there is no leftover window for Return to switch to.
    input.pressKey(key(HeldKey::Kind::text, 0, QStringLiteral("x")));
    EXPECT_TRUE(controller->windows().isEmpty());
    EXPECT_FALSE(controller->selectedID());
    EXPECT_EQ(view->stateTitle(), QStringLiteral("No Matching Windows"));
    // Back to "app 3": the list and the selection are rebuilt, and Return finds window 3 again.
    input.pressKey(key(HeldKey::Kind::backspace, 0));
    input.pressKey(key(HeldKey::Kind::returnKey, 0));
    EXPECT_EQ(activated(), QList<quint32>{3});
}

TEST_F(WindowSwitcherControllerTest, ExcludedApplicationsAreNotListedAndHiddenPreviewsNotCaptured) {
    // Window 3 gets a picture too, so its absence below comes from being minimised and not from
    // having nothing to capture.
    previews.setColour(1, Qt::red);
    previews.setColour(3, Qt::green);
    auto controller = make();
    controller->updatePreferences([](SwitcherPreferences& preferences) {
        // Two separate exclusions: app2 disappears from the list, while app4 stays listed and
        // merely has no picture taken.
        preferences.excludedBundleIDs = {QStringLiteral("org.example.app2")};
        preferences.previewExcludedBundleIDs = QSet<QString>{QStringLiteral("org.example.app4")};
    });
    windows.setMinimized(3, true);
    controller->present();
    // The requests and their answers come through the event queue after the panel is up.
    settle();
    EXPECT_EQ(listed(*controller), (QList<quint32>{1, 3, 4}));
    QList<quint32> requested;
    for (const auto& request : previews.requests())
        requested.append(request.window);
    EXPECT_EQ(requested, QList<quint32>{1}); // 3 is minimised, 4's previews are hidden
    ASSERT_EQ(controller->thumbnails().size(), 1);
    // Window 1 was given red, so its colour shows that the answer was stored for the right
    // request.
    EXPECT_EQ(controller->thumbnails().cbegin()->pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(previews.requests().first().size, QSize(720, 480));
    // Opened by present() and not by a held shortcut, so there is no release to wait for and the
    // footer names the keys instead.
    EXPECT_FALSE(controller->usesHeldModifier());
    EXPECT_EQ(controller->panel()->view()->footerHint(), QStringLiteral("Arrows choose · Return switches · Esc cancels"));
    testing::writeShot(*controller->panel(), QStringLiteral("switcher-panel-thumbnails"));

    previews.clearRequests();
    // Icons need no window pictures. Besides asking for none, the controller must drop the
    // thumbnail left from the session before.
    controller->updateOptions([](SwitcherOptions& options) { options.presentation = SwitcherPresentation::icons; });
    controller->present();
    settle();
    EXPECT_TRUE(previews.requests().isEmpty());
    EXPECT_TRUE(controller->thumbnails().isEmpty());
    testing::writeShot(*controller->panel(), QStringLiteral("switcher-panel-icons"));
    controller->updateOptions([](SwitcherOptions& options) { options.presentation = SwitcherPresentation::list; });
    controller->present();
    testing::writeShot(*controller->panel(), QStringLiteral("switcher-panel-list"));
}

// The X server serves the pictures and the panel's first frame alike: no picture is asked for before
// the frame, in the first session or in any later one.
TEST_F(WindowSwitcherControllerTest, WindowPicturesAreAskedForOnlyOnceThePanelHasPainted) {
    previews.setColour(1, Qt::red);
    previews.setColour(3, Qt::green);
    auto controller = make();
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        // Requests of the previous round would satisfy the wait below before this session had
        // asked for anything.
        previews.clearRequests();
        controller->present();
        // Checked before events are processed: present() has returned, but the panel has had no
        // chance to paint from the queue.
        EXPECT_TRUE(previews.requests().isEmpty()) << "a picture was asked for before the panel painted";
        // Waits on the condition, up to 3000 ms, because painting depends on the platform and not
        // on a fixed number of event rounds.
        ASSERT_TRUE(testing::waitUntil([&] { return !previews.requests().isEmpty(); }, 3000))
            << "no picture was asked for after the panel painted";
        controller->endSession();
        // Lets anything still queued from this session run out before the next round clears the
        // requests and counts afresh.
        settle();
    }
}

TEST_F(WindowSwitcherControllerTest, SettersRefuseBrokenRecordsWithTheirMessageAndStoreGoodOnes) {
    auto controller = make();
    const QString key = WindowSwitcherController::preferencesKey;
    // Shift is what steps backwards through the list, so a shortcut that already contains it is
    // turned down with a message of its own. Nothing is written.
    controller->setShortcut(KeyboardShortcut{48, QStringLiteral("⇥"), ShortcutModifiers(option | shift)});
    EXPECT_EQ(controller->message(), WindowSwitcherController::shortcutRuleMessage);
    EXPECT_FALSE(defaults->data(key));

    // A refusal inside the advanced options gives the general message, and the same goes for a
    // list of 257 excluded applications. The stored record is still absent after both.
    controller->updateOptions([](SwitcherOptions& options) {
        options.currentAppShortcut = KeyboardShortcut{36, QStringLiteral("↩"), ShortcutModifiers(option)};
    });
    EXPECT_EQ(controller->message(), WindowSwitcherController::invalidSettingsMessage);
    controller->updatePreferences([](SwitcherPreferences& preferences) {
        for (int i = 0; i < 257; ++i)
            preferences.excludedBundleIDs.insert(QStringLiteral("app%1").arg(i));
    });
    EXPECT_EQ(controller->message(), WindowSwitcherController::invalidSettingsMessage);
    EXPECT_FALSE(defaults->data(key));


    // No shortcut at all is a valid choice, unlike a broken one: it clears the earlier message and
    // is stored.
    controller->setShortcut(std::nullopt);
    EXPECT_FALSE(controller->message());
    controller->updateOptions([](SwitcherOptions& options) { options.includeDialogs = false; });
    const QJsonObject stored = QJsonDocument::fromJson(*defaults->data(key)).object();
    // A missing shortcut is left out of the JSON, and reading that record back must give none
    // rather than the default one.
    EXPECT_FALSE(stored.contains(QStringLiteral("shortcut")));
    EXPECT_FALSE(stored.value(QStringLiteral("advanced")).toObject().value(QStringLiteral("includeDialogs")).toBool());
    // toBool() gives false for a missing key, so true here means that the untouched option was
    // written out along with the changed one.
    EXPECT_TRUE(stored.value(QStringLiteral("advanced")).toObject().value(QStringLiteral("includeFullScreen")).toBool());
    EXPECT_EQ(controller->registrationState(), GlobalHotKeyRegistrationState::inactive);

    // A new run reads the stored record back; an unreadable one gives the defaults and stays stored.
    auto again = make();
    EXPECT_FALSE(again->preferences().shortcut);
    defaults->setValue(key, QByteArray("{not json"));
    auto unreadable = make();
    EXPECT_EQ(unreadable->preferences(), SwitcherPreferences{});
    // The bytes are untouched: merely starting up does not overwrite a record that could not be
    // read.
    EXPECT_EQ(*defaults->data(key), QByteArray("{not json"));
}

TEST_F(WindowSwitcherControllerTest, AFailedActivationShowsItsMessageInANewPanel) {
    auto controller = make();
    input.pressShortcut(0, false);
    // Window 2 is the selected one. It closes while the shortcut is held, so the release asks for
    // a window that is gone.
    windows.removeWindow(2);
    input.changeModifiers(0);
    // The release would normally end the session. After the failure a panel stays up to carry the
    // message, with no windows listed and no held modifier to wait for.
    EXPECT_TRUE(controller->isPresented());
    EXPECT_EQ(controller->message(),
              QStringLiteral("This window has closed. Open the switcher to choose another window."));
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->view()->stateTitle(), QStringLiteral("Couldn't Switch Windows"));
    EXPECT_TRUE(controller->windows().isEmpty());
    EXPECT_FALSE(controller->usesHeldModifier());
    // The modifier is already up, so Escape comes with none and must still close the panel.
    input.pressKey(key(HeldKey::Kind::escape, 0));
    EXPECT_FALSE(controller->isPresented());
}

// The panel and its cards are made once and given each session's windows in place: making them for
// every press took longer than everything else the press waits for.
TEST_F(WindowSwitcherControllerTest, ASecondSessionShowsTheSamePanelAndCardsAfresh) {
    auto controller = make();
    controller->present();
    SwitcherPanel* first = controller->panel();
    ASSERT_NE(first, nullptr);
    const QList<SwitcherWindowCard*> cards = first->view()->cards();
    ASSERT_EQ(cards.size(), 4);
    // Opens the search row, so that the next session has a leftover to clear.
    controller->focusSearch();
    settle();
    ASSERT_TRUE(first->view()->showsSearchRow());
    controller->endSession();
    // Between sessions panel() gives null, although the panel itself lives on hidden. That is why
    // the test can go on using its own pointer.
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_FALSE(first->isVisible());

    // One window fewer than there are cards: three of the four cards are used again and the spare
    // one must not be shown.
    windows.removeWindow(4);
    controller->present();
    ASSERT_EQ(controller->panel(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->view()->showsSearchRow()) << "the last session's search row came back";
    ASSERT_EQ(first->view()->cards().size(), 3);
    for (SwitcherWindowCard* card : first->view()->cards()) {
        EXPECT_TRUE(cards.contains(card));
        // The lookup by window id has to follow the new contents, or a choice would lead to the
        // card that showed the window last time.
        EXPECT_EQ(first->view()->card(card->window().id), card);
    }
    EXPECT_EQ(listed(*controller), (QList<quint32>{1, 2, 3}));
}

// Every session starts without window previews; a card that had one shows its earlier picture again
// instead of drawing it while the user waits for the panel.
TEST(SwitcherWindowCardTest, ACardWhosePreviewWentShowsItsEarlierPictureWithoutDrawingAgain) {
    SwitcherWindowCard::Values values;
    values.window.id = QUuid::createUuid();
    values.window.title = QStringLiteral("Report");
    values.window.appName = QStringLiteral("Editor");
    SwitcherWindowCard card(values, {}, {});
    card.resize(320, 240);
    // Draws the card into a pixmap and returns the key of the picture it used. An equal key means
    // the kept picture was shown again, and a new key means the card was drawn anew.
    const auto paint = [&card] {
        QPixmap target(card.size());
        card.render(&target);
        return card.pictureKey();
    };
    const qint64 plain = paint();
    ASSERT_NE(plain, 0);
    EXPECT_EQ(paint(), plain) << "drawn again with nothing changed";

    QImage preview(200, 150, QImage::Format_RGB32);
    preview.fill(Qt::darkCyan);
    card.setImage(preview);
    const qint64 withPreview = paint();
    EXPECT_NE(withPreview, plain);
    card.setImage(std::nullopt);
    // The earlier key comes back, so the picture without a preview was kept beside the one with
    // it.
    EXPECT_EQ(paint(), plain) << "the picture without the preview was drawn again";

    // What it shows changed: drawn again, then kept as the new plain picture.
    card.setSelected(true);
    const qint64 selected = paint();
    EXPECT_NE(selected, plain);
    EXPECT_NE(selected, withPreview);
    // Matches the selection set above, so that the title is the one thing setValues() changes and
    // has to be the reason for the new picture.
    values.selected = true;
    values.window.title = QStringLiteral("Report (2)");
    card.setValues(values);
    EXPECT_NE(paint(), selected) << "a new title kept the old picture";
}

TEST_F(WindowSwitcherControllerTest, AFailedCloseKeepsItsOwnMessageOnTheNewPanel) {
    platform::WindowDescription fixed = *windows.window(3);
    // The copy keeps id 3, so it is window 3 itself that will refuse to close.
    fixed.canClose = false;
    windows.addWindow(fixed);
    windows.setActiveWindow(1);
    auto controller = make();
    controller->present();
    SwitcherPanel* first = controller->panel();
    QUuid three;
    // Commands take the controller's own id, which is looked up here from the window system's
    // number.
    for (const SwitcherWindow& window : controller->windows()) {
        if (window.windowID == 3u)
            three = window.id;
    }
    controller->performCommand(SwitcherWindowCommand::close, three);
    settle();
    EXPECT_EQ(controller->message(), QStringLiteral("This window cannot be closed from the switcher."));
    // The reason given by the command is what the panel shows: a general failure text has not
    // taken its place.
    EXPECT_EQ(controller->commandMessage(), controller->message());
    ASSERT_EQ(controller->panel(), first) << "the failure shows on the kept panel";
    EXPECT_TRUE(controller->isPresented());
    EXPECT_EQ(controller->panel()->view()->stateTitle(), QStringLiteral("Couldn't Switch Windows"));
    testing::writeShot(*controller->panel(), QStringLiteral("switcher-panel-close-failed"));
}

TEST_F(WindowSwitcherControllerTest, CommandsReachTheWindowAndQuitAsksEveryWindowOfTheApplication) {
    platform::WindowDescription second = *windows.window(4);
    // A copy of window 4 with a new id and title but the same process, 104, so both belong to one
    // application.
    second.id = 5;
    second.title = QStringLiteral("Window 5");
    windows.addWindow(second);
    windows.setActiveWindow(1);
    auto controller = make();
    controller->present();
    // Searches the current list on each call, so an id is looked up just before its command and no
    // earlier one is reused. A window that is not listed gives a null id.
    auto idOf = [&](quint32 windowID) {
        for (const SwitcherWindow& window : controller->windows()) {
            if (window.windowID == windowID)
                return window.id;
        }
        return QUuid();
    };
    controller->performCommand(SwitcherWindowCommand::minimize, idOf(2));
    // Minimising works without a message, and window 4 can still be looked up afterwards for the
    // next command.
    EXPECT_FALSE(controller->commandMessage());
    EXPECT_TRUE(windows.window(2)->minimized);
    controller->performCommand(SwitcherWindowCommand::quitApp, idOf(4));
    // Quitting ends the session and closes windows 4 and 5, although the command named just one of
    // them.
    EXPECT_FALSE(controller->isPresented());
    EXPECT_FALSE(windows.window(4));
    EXPECT_FALSE(windows.window(5));
}

// A card's command ends the held switch: the footer says so at once. With more windows than the panel
// shows, every session opens with the selected card in view, the last session's scroll forgotten.
TEST_F(WindowSwitcherControllerTest, TheFooterFollowsACardCommandAndTheSelectedCardOpensInView) {
    // Brings the total to 40 windows, so the cards do not fit the panel and it has to scroll.
    for (quint32 id = 5; id <= 40; ++id) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = qint32(100 + id);
        window.title = QStringLiteral("Window %1").arg(id);
        window.ownerName = QStringLiteral("App %1").arg(id);
        window.frame = QRect(20, 20, 600, 400);
        windows.addWindow(window);
    }
    windows.setActiveWindow(1);
    auto controller = make();
    ASSERT_TRUE(input.pressShortcut(0, false));
    ASSERT_NE(controller->panel(), nullptr);
    SwitcherPanelView& view = *controller->panel()->view();
    EXPECT_EQ(view.shownFooterHint(), QStringLiteral("Release to switch · Esc cancels"));
    // Measures the selected card against its grandparent, which here is the scrolling viewport,
    // and asks for the whole card to lie inside. A card without those parents counts as not in
    // view.
    const auto inView = [&] {
        SwitcherWindowCard* card = view.card(*controller->selectedID());
        if (!card || !card->parentWidget() || !card->parentWidget()->parentWidget())
            return false;
        const QWidget* viewport = card->parentWidget()->parentWidget();
        const QRect shown(card->mapTo(viewport, QPoint(0, 0)), card->size());
        return viewport->rect().contains(shown);
    };
    // The last card comes first, so the panel is left scrolled to its end. The second round then
    // selects a card near the top and fails if that scroll position is carried over.
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "the last card" : "the second card");
        if (!controller->isPresented())
            ASSERT_TRUE(input.pressShortcut(0, back));
        else if (back)
            input.pressShortcut(0, true), input.pressShortcut(0, true);
        controller->panel()->show();
        // Layout and scrolling may finish in the event queue, so the position is measured after it
        // has run.
        QCoreApplication::processEvents();
        EXPECT_TRUE(inView()) << "the selected card is off the panel";
        input.changeModifiers(0);
        EXPECT_FALSE(controller->isPresented());
    }

    // Opens a held session once more, because the loop ended its last one with a release.
    ASSERT_TRUE(input.pressShortcut(0, false));
    ASSERT_TRUE(controller->usesHeldModifier());
    controller->performCommand(SwitcherWindowCommand::minimize, *controller->selectedID());
    EXPECT_FALSE(controller->usesHeldModifier());
    EXPECT_EQ(controller->panel()->view()->shownFooterHint(), QStringLiteral("Arrows choose · Return switches · Esc cancels"))
        << "releasing no longer switches";
}

TEST_F(WindowSwitcherControllerTest, AHoldThatEndsOnItsOwnCancelsTheSession) {
    auto controller = make();
    input.pressShortcut(0, false);
    // The hold runs out without a release. That counts as a cancel, not as a confirmation, so no
    // window is activated.
    input.expireHold();
    EXPECT_FALSE(controller->isPresented());

    // The hang watchdog lets the keyboard go from its own thread; the next key finds it gone.
    input.pressShortcut(0, false);
    // Fetches the release function and calls it at once. The controller is not told, so the
    // session is still open until the key on the next line arrives and closes it.
    input.emergencyRelease()();
    input.pressKey(key(HeldKey::Kind::right));
    EXPECT_FALSE(controller->isPresented());
    EXPECT_TRUE(activated().isEmpty());

    // A new press works after both kinds of lost hold, and switching the desktop cancels that
    // session too.
    input.pressShortcut(0, false);
    input.switchDesktop();
    EXPECT_FALSE(controller->isPresented());
}

TEST_F(WindowSwitcherControllerTest, FocusChangesBetweenSessionsOrderTheList) {
    auto controller = make();
    // Window 4 is reported as focused, while window 3 becomes active just in the window system,
    // without a report. The list must start with the window that is active now, then follow the
    // reported focus: 3, 4, then 1 and 2.
    input.activateWindow(4);
    windows.setActiveWindow(3);
    controller->present();
    EXPECT_EQ(listed(*controller), (QList<quint32>{3, 4, 1, 2}));
    // Opened by present(), the session selects the front window itself; a shortcut press would
    // have moved on to the next one.
    EXPECT_EQ(selectedWindow(*controller), 3u);
    // A click on another window while the panel is open ends the session.
    input.activateWindow(2);
    EXPECT_FALSE(controller->isPresented());
}

TEST_F(WindowSwitcherControllerTest, TheCurrentApplicationShortcutListsOnlyTheFrontmostApplication) {
    // A copy of window 1 under a new id with the same process, 101, so the frontmost application
    // has two windows.
    platform::WindowDescription sibling = *windows.window(1);
    sibling.id = 6;
    windows.addWindow(sibling);
    windows.setActiveWindow(1);
    auto controller = make();
    controller->updateOptions([](SwitcherOptions& options) {
        options.currentAppShortcut = KeyboardShortcut{50, QStringLiteral("`"), ShortcutModifiers(option)};
    });
    EXPECT_EQ(controller->currentAppRegistrationState(), GlobalHotKeyRegistrationState::active);
    // Number 2 is the current-application shortcut, beside 0 for the primary one. Windows 2 to 4
    // belong to other processes and are left out.
    ASSERT_TRUE(input.pressShortcut(2, false));
    EXPECT_EQ(listed(*controller), (QList<quint32>{1, 6}));
}

TEST_F(WindowSwitcherControllerTest, OwnTitledWindowsTakePartAndPanelsDoNot) {
    // Both widgets are declared before the controller, so they are still there when it is
    // destroyed.
    QWidget main;
    main.setWindowTitle(QStringLiteral("TALVORN"));
    main.show();
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    // Handed to the controller through its topLevels callback. The main window joins the four
    // faked ones and makes five; the untitled tool window is passed over.
    ownWindows = {&main, &tool};
    auto controller = make();
    controller->present();
    ASSERT_EQ(controller->windows().size(), 5);
    const auto own = std::ranges::find_if(controller->windows(),
                                          [](const SwitcherWindow& w) { return w.processID == ownPid; });
    ASSERT_NE(own, controller->windows().cend());
    EXPECT_EQ(own->appName, QStringLiteral("TALVORN"));
    EXPECT_EQ(own->title, QStringLiteral("TALVORN"));
    // Copied out, because own points into the controller's list and a command may change that
    // list.
    const QUuid id = own->id;
    // The last menu entry is there but disabled for the program's own window. Sending the command
    // anyway is answered with a message.
    EXPECT_EQ(controller->panel()->view()->card(id)->menuItems().last(),
              (std::pair<QString, bool>{QStringLiteral("Quit TALVORN"), false}));
    controller->performCommand(SwitcherWindowCommand::quitApp, id);
    EXPECT_EQ(controller->commandMessage(), QStringLiteral("Quit TALVORN from its menu."));
}

} // namespace
} // namespace talvorn
