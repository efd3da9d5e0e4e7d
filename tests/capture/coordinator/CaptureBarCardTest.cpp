#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/capture/coordinator/CaptureTextCards.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/coordinator/CapturePanel.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "tests/capture/page/CaptureFixtureFolder.h"
#include "tests/support/DesktopTextSize.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Action = CaptureBarView::KeyAction;

TEST(CaptureBarKeysTest, EachKeyActsOnlyAloneAndOnlyWhereItsModeHasIt) {
    const QList<CaptureMode> all{CaptureMode::screenshot, CaptureMode::video, CaptureMode::text};
    const QList<CaptureMode> screenshotOnly{CaptureMode::screenshot};
    struct Case {
        QString text;
        Qt::KeyboardModifiers modifiers;
        CaptureMode mode;
        bool lastArea;
        QList<CaptureMode> offered;
        Action expected;
    };
    const auto shot = CaptureMode::screenshot;
    const auto video = CaptureMode::video;
    const auto text = CaptureMode::text;
    const QList<Case> cases{
        {"1", {}, video, false, all, Action::screenshotMode},
        {"2", {}, shot, false, all, Action::videoMode},
        {"3", {}, shot, false, all, Action::textMode},
        {"2", {}, shot, false, screenshotOnly, Action::none},
        {"3", {}, shot, false, screenshotOnly, Action::none},
        {"a", {}, shot, false, all, Action::area},
        {"A", Qt::ShiftModifier, shot, false, all, Action::area},
        {"a", {}, video, false, all, Action::area},
        {"a", {}, text, false, all, Action::text},
        {"w", {}, shot, false, all, Action::window},
        {"w", {}, text, false, all, Action::none},
        {"s", {}, video, false, all, Action::screen},
        {"s", {}, text, false, all, Action::none},
        {"r", {}, shot, false, all, Action::scrolling},
        {"r", {}, video, false, all, Action::none},
        {"r", {}, text, false, all, Action::none},
        {"l", {}, shot, false, all, Action::none},
        {"l", {}, shot, true, all, Action::lastArea},
        {"l", {}, text, true, all, Action::none},
        {"w", Qt::ControlModifier, shot, false, all, Action::none},
        {"s", Qt::ControlModifier, shot, false, all, Action::none},
        {"a", Qt::AltModifier, shot, false, all, Action::none},
        {"1", Qt::MetaModifier, shot, false, all, Action::none},
        {"x", {}, shot, false, all, Action::none},
        {"", {}, shot, false, all, Action::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureBarView::keyAction(c.text, c.modifiers, c.mode, c.lastArea, c.offered), c.expected)
            << c.text.toStdString() << " with modifiers " << int(c.modifiers) << " in mode " << int(c.mode);
}

TEST(CaptureBarKeysTest, EachModeShowsItsTargetsWithTheirHelp) {
    const auto ids = [](CaptureMode mode, bool lastArea) {
        QStringList out;
        for (const CaptureBarView::Target& target : CaptureBarView::targets(mode, lastArea))
            out.append(target.id);
        return out;
    };
    EXPECT_EQ(ids(CaptureMode::screenshot, false), (QStringList{"area", "window", "screen", "scrolling"}));
    EXPECT_EQ(ids(CaptureMode::screenshot, true), (QStringList{"area", "window", "screen", "scrolling", "last"}));
    EXPECT_EQ(ids(CaptureMode::video, false), (QStringList{"area", "window", "screen"}));
    EXPECT_EQ(ids(CaptureMode::text, true), QStringList{"text"});
    const auto area = CaptureBarView::targets(CaptureMode::screenshot, false).at(0);
    EXPECT_EQ(CaptureBarView::helpText(area, CaptureMode::screenshot), QStringLiteral("Capture: Drag over what to capture (A)"));
    EXPECT_EQ(CaptureBarView::helpText(CaptureBarView::targets(CaptureMode::video, false).at(2), CaptureMode::video),
              QStringLiteral("Record: The whole screen (S)"));
    EXPECT_EQ(CaptureBarView::helpText(CaptureBarView::targets(CaptureMode::screenshot, false).at(3), CaptureMode::screenshot),
              QStringLiteral("Taller than the screen: pick an area, scroll it, press Done (R)"));
    EXPECT_EQ(CaptureBarView::timerTitle(0), QStringLiteral("Timer"));
    EXPECT_EQ(CaptureBarView::timerTitle(5), QStringLiteral("5 s"));
}

class CaptureBarCardTest : public ::testing::Test {
protected:
    CaptureBarCardTest()
        : fixture(2, 1) {}
    ~CaptureBarCardTest() override {
        fixture.coordinator->closeSurfaces();
        QApplication::processEvents();
    }
    CaptureBarView* bar() const {
        return fixture.coordinator->barPanel() ? fixture.coordinator->barPanel()->findChild<CaptureBarView*>() : nullptr;
    }
    CaptureCardView* card() const {
        return fixture.coordinator->cardPanel() ? fixture.coordinator->cardPanel()->findChild<CaptureCardView*>() : nullptr;
    }
    CaptureItem item(const QString& name, CaptureItem::Kind kind) const {
        return CaptureItem{fixture.path(name), kind, QDateTime::currentDateTime(), 123456, {}};
    }
    static QAbstractButton* tile(CaptureCardView& card, const QString& title) {
        for (QAbstractButton* button : card.tiles())
            if (button->text() == title)
                return button;
        return nullptr;
    }
    static QStringList titles(CaptureCardView& card) {
        QStringList out;
        for (QAbstractButton* button : card.tiles())
            out.append(button->text());
        return out;
    }
    CaptureFixtureFolder fixture;
};

TEST_F(CaptureBarCardTest, TheBarTakesItsKeysAloneAndLetsModifiedOnesPass) {
    fixture.coordinator->showCaptureBar();
    ASSERT_NE(bar(), nullptr);
    testing::writeShot(*fixture.coordinator->barPanel(), QStringLiteral("capture-bar-screenshot"));
    EXPECT_EQ(bar()->targetButtons().size(), 4);
    QTest::keyClick(bar(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(bar(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(fixture.asked.isEmpty());
    ASSERT_NE(bar(), nullptr) << "a modified key left the bar alone";

    // Held down, the key's repeats count as presses too.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true);
    QApplication::sendEvent(bar(), &repeat);
    EXPECT_TRUE(repeat.isAccepted());
    EXPECT_EQ(fixture.asked, QList<CaptureTarget>{CaptureTarget::window});
    EXPECT_EQ(bar(), nullptr) << "a capture closes the bar";

    fixture.coordinator->showCaptureBar();
    QTest::keyClick(bar(), Qt::Key_A);
    ASSERT_EQ(fixture.asked.size(), 2);
    EXPECT_EQ(fixture.asked.last(), CaptureTarget::area);

    // 3 turns the bar to text mode, whose one target is Select Text.
    fixture.coordinator->showCaptureBar();
    QTest::keyClick(bar(), Qt::Key_3);
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->targetButtons().size(), 1);
    QApplication::processEvents();
    testing::writeShot(*fixture.coordinator->barPanel(), QStringLiteral("capture-bar-text"));
    fixture.coordinator->closeSurfaces();

    fixture.coordinator->showCaptureBar(CaptureMode::screenshot);
    ASSERT_NE(fixture.coordinator->barPanel(), nullptr);
    QTest::keyClick(fixture.coordinator->barPanel(), Qt::Key_Escape);
    EXPECT_EQ(fixture.coordinator->barPanel(), nullptr);
}

TEST_F(CaptureBarCardTest, TheBarsTimerAndOptionsWriteThroughThePreferences) {
    fixture.coordinator->showCaptureBar();
    ASSERT_NE(bar(), nullptr);
    for (QAction* action : bar()->timerMenu()->actions())
        if (action->data().toInt() == 5)
            action->trigger();
    EXPECT_EQ(fixture.coordinator->preferences().timer, 5);
    EXPECT_EQ(bar()->timerButton()->text(), QStringLiteral("5 s"));
    for (QAction* action : bar()->timerMenu()->actions())
        EXPECT_EQ(action->isChecked(), action->data().toInt() == 5);

    emit bar()->optionsMenu()->aboutToShow();
    QStringList entries;
    for (QAction* action : bar()->optionsMenu()->actions())
        if (!action->isSeparator())
            entries.append(action->text());
    EXPECT_TRUE(entries.contains(QStringLiteral("Open the Captures Folder")));
    for (QAction* action : bar()->optionsMenu()->actions())
        if (action->text() == QStringLiteral("Show the Pointer in Screenshots"))
            action->trigger();
    EXPECT_TRUE(fixture.coordinator->preferences().showsCursor);

    int shown = 0;
    fixture.coordinator->showCapturePage = [&shown] { ++shown; };
    emit bar()->optionsMenu()->aboutToShow();
    for (QAction* action : bar()->optionsMenu()->actions())
        if (action->text() == QStringLiteral("Open Capture in TALVORN"))
            action->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(fixture.coordinator->barPanel(), nullptr);
}

TEST_F(CaptureBarCardTest, TheCardClosesAfterItsTimeStaysWhileThePointerRestsAndRestartsInFull) {
    fixture.coordinator->updatePreferences([](CapturePreferences& p) { p.cardSeconds = 4; });
    fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
    ASSERT_NE(card(), nullptr);
    fixture.clock.advance(3999ms);
    ASSERT_NE(card(), nullptr);
    fixture.clock.advance(1ms);
    EXPECT_EQ(card(), nullptr);

    fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
    fixture.clock.advance(2s);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(card(), &enter);
    EXPECT_TRUE(card()->isHovering());
    EXPECT_TRUE(card()->closeButton()->isVisibleTo(card()));
    fixture.clock.advance(60s);
    ASSERT_NE(card(), nullptr) << "the card stays while the pointer rests on it";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card(), &leave);
    EXPECT_FALSE(card()->closeButton()->isVisibleTo(card()));
    fixture.clock.advance(3900ms);
    ASSERT_NE(card(), nullptr) << "leaving starts the full time again, not the remainder";
    fixture.clock.advance(100ms);
    EXPECT_EQ(card(), nullptr);

    fixture.coordinator->updatePreferences([](CapturePreferences& p) { p.cardSeconds = 0; });
    fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
    fixture.clock.advance(3600s);
    EXPECT_NE(card(), nullptr) << "0 keeps the card until it is closed";
}

TEST_F(CaptureBarCardTest, AScreenshotsCardCopiesEditsOnDoubleClickAndDeletesAtOnce) {
    fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(titles(*card()), (QStringList{"Copy", "Edit", "Pin", "Show", "Delete"}));
    EXPECT_EQ(card()->title(), QStringLiteral("Screenshot saved"));
    ASSERT_TRUE(testing::waitUntil([&] { return card()->hasThumbnail(); }));
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-card-screenshot"));
    tile(*card(), QStringLiteral("Copy"))->click();
    // The copy decodes off the main thread, so "Copied" comes with its answer.
    ASSERT_TRUE(testing::waitUntil([&] { return card()->copied(); })) << "the copy never reached the clipboard";
    EXPECT_EQ(card()->title(), QStringLiteral("Copied"));
    EXPECT_NE(tile(*card(), QStringLiteral("Copied")), nullptr);

    QTest::mouseDClick(card()->preview(), Qt::LeftButton);
    EXPECT_TRUE(fixture.openedFiles.isEmpty());
    EXPECT_NE(fixture.coordinator->editors().window(fixture.path(QStringLiteral("Shot 01.png"))), nullptr)
        << "a picture opens in the screenshot editor";
    EXPECT_EQ(card(), nullptr) << "a picture opened for editing takes its card away";
    fixture.coordinator->editors().closeAll();

    fixture.coordinator->showCard(item(QStringLiteral("Shot 02.png"), CaptureItem::Kind::image));
    tile(*card(), QStringLiteral("Delete"))->click();
    EXPECT_EQ(fixture.trash.trashed(), QStringList{fixture.path(QStringLiteral("Shot 02.png"))});
    EXPECT_EQ(card(), nullptr);
}

TEST_F(CaptureBarCardTest, ARecordingsCardPlaysOnDoubleClickAndStays) {
    fixture.coordinator->showCard(item(QStringLiteral("Clip 01.mp4"), CaptureItem::Kind::video));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->title(), QStringLiteral("Recording saved"));
    EXPECT_EQ(titles(*card()), (QStringList{"Copy", "Play", "Trim", "Edit", "Show", "Delete"}));
    QTest::mouseDClick(card()->preview(), Qt::LeftButton);
    EXPECT_EQ(fixture.openedFiles, QStringList{fixture.path(QStringLiteral("Clip 01.mp4"))});
    ASSERT_NE(card(), nullptr) << "playing leaves the card open";
    tile(*card(), QStringLiteral("Copy"))->click();
    EXPECT_EQ(card()->title(), QStringLiteral("Recording saved"));
    QApplication::processEvents();
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-card-recording"));
    tile(*card(), QStringLiteral("Play"))->click();
    EXPECT_EQ(fixture.openedFiles.size(), 2);
    EXPECT_EQ(card(), nullptr);
}

TEST(CaptureCardCopyTest, AFailedCopyNeverReadsCopied) {
    bool succeeds = true;
    CaptureCardView card(CaptureItem{QStringLiteral("/nowhere/Shot.png"), CaptureItem::Kind::image, {}, 10, {}},
                         {[&succeeds](std::function<void(std::expected<void, QString>)> done) {
                              if (succeeds)
                                  return done({});
                              done(std::unexpected(QStringLiteral("The clipboard didn't take the capture.")));
                          },
                          [] {}, [] {}});
    card.copy();
    EXPECT_EQ(card.title(), QStringLiteral("Copied"));
    succeeds = false;
    card.copy();
    EXPECT_FALSE(card.copied());
    EXPECT_EQ(card.title(), QStringLiteral("Screenshot saved"));
}

// A file deleted behind the program's back and one cut off mid-write: the card says why under its
// tiles, never "Copied", and the clipboard keeps what it held.
TEST_F(CaptureBarCardTest, AFailedCopySaysWhyOnTheCard) {
    struct Case {
        const char* name;
        QString file;
        std::function<void(const QString&)> breakFile;
        QString message;
    };
    const QList<Case> cases{
        {"deleted", QStringLiteral("Shot 01.png"), [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
         CaptureLibrary::copyGoneMessage},
        {"truncated", QStringLiteral("Shot 02.png"),
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         CaptureLibrary::copyUnreadableMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.coordinator->showCard(item(c.file, CaptureItem::Kind::image));
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->copyFailure().isEmpty());
        const int cardHeight = fixture.coordinator->cardPanel()->height();
        c.breakFile(fixture.path(c.file));
        const qint64 clipboardBefore = fixture.pasteboard.changeCount();
        tile(*card(), QStringLiteral("Copy"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return !card()->copyFailure().isEmpty(); })) << "the failed copy said nothing";
        EXPECT_EQ(card()->copyFailure(), c.message);
        EXPECT_FALSE(card()->copied());
        EXPECT_EQ(card()->title(), QStringLiteral("Screenshot saved"));
        EXPECT_NE(tile(*card(), QStringLiteral("Copy")), nullptr);
        EXPECT_EQ(fixture.pasteboard.changeCount(), clipboardBefore) << "a failed copy touched the clipboard";
        auto* sentence = card()->findChild<QWidget*>(QStringLiteral("captureCardCopyFailure"));
        ASSERT_NE(sentence, nullptr);
        EXPECT_TRUE(sentence->isVisibleTo(fixture.coordinator->cardPanel()));
        EXPECT_GT(fixture.coordinator->cardPanel()->height(), cardHeight) << "the card did not grow to its sentence";
        QApplication::processEvents();
        if (c.message == CaptureLibrary::copyUnreadableMessage)
            testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-copy-failed-card"));
    }
}

TEST_F(CaptureBarCardTest, ACountdownEndsCancelledByAClickOrEscapeAtItsNextTick) {
    std::optional<bool> outcome;
    fixture.coordinator->countdown(3, [&outcome](bool go) { outcome = go; });
    CapturePanel* panel = fixture.coordinator->countdownPanel();
    ASSERT_NE(panel, nullptr);
    auto* view = panel->findChild<CaptureCountdownView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->remaining(), 3);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Capturing in 3 seconds"));
    testing::writeShot(*panel, QStringLiteral("capture-countdown"));
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_FALSE(outcome);
    fixture.clock.advance(1s);
    EXPECT_EQ(outcome, false);

    outcome.reset();
    fixture.coordinator->countdown(3, [&outcome](bool go) { outcome = go; });
    QTest::keyClick(fixture.coordinator->countdownPanel(), Qt::Key_Escape);
    fixture.clock.advance(1s);
    EXPECT_EQ(outcome, false);

    outcome.reset();
    fixture.coordinator->countdown(2, [&outcome](bool go) { outcome = go; });
    fixture.clock.advance(2s);
    fixture.clock.advance(CaptureCoordinator::countdownClearWait);
    EXPECT_EQ(outcome, true);
}

TEST_F(CaptureBarCardTest, TheBarIsANamedWindowWalkedFromTheKeyboardWithItsModeChecked) {
    fixture.coordinator->showCaptureBar(CaptureMode::screenshot);
    CapturePanel* panel = fixture.coordinator->barPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("TALVORN capture bar"));
    QApplication::setActiveWindow(panel);
    QApplication::processEvents();
    ASSERT_GE(bar()->modeButtons().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), bar()->modeButtons().first()) << "the focus starts on the chosen mode";
    for (int i = 0; i < bar()->modeButtons().size(); ++i) {
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(bar()->modeButtons()[i]);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(bool(segment->state().checked), i == 0) << "only the chosen mode reads checked";
    }

    QList<QAbstractButton*> controls;
    for (QAbstractButton* button : bar()->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(panel))
            controls.append(button);
    ASSERT_EQ(controls.size(), bar()->modeButtons().size() + 4 + 3) << "modes, targets, timer, options, close";
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Right), int(Qt::Key_Left)}) {
        bar()->modeButtons().first()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        for (int i = 0; i < int(controls.size()); ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        for (QAbstractButton* button : controls)
            EXPECT_TRUE(reached.contains(button)) << key << " never reached " << button->accessibleName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), bar()->modeButtons().first()) << key << " comes round to the start";
        EXPECT_EQ(bar()->mode(), CaptureMode::screenshot) << "moving over a segment chooses nothing";
    }

    // Space on a segment chooses its mode; the focus stays on the chosen one of the new bar, and the
    // letter keys still act from a focused control.
    QTest::keyClick(bar()->modeButtons()[1], Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(bar()->mode(), CaptureMode::video);
    EXPECT_EQ(QApplication::focusWidget(), bar()->modeButtons()[1]);
    EXPECT_TRUE(bar()->modeButtons()[1]->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    QApplication::processEvents();
    EXPECT_EQ(bar()->mode(), CaptureMode::screenshot);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W);
    EXPECT_EQ(fixture.asked, QList<CaptureTarget>{CaptureTarget::window});
    EXPECT_EQ(fixture.coordinator->barPanel(), nullptr);

    fixture.coordinator->showCaptureBar(CaptureMode::screenshot);
    QApplication::setActiveWindow(fixture.coordinator->barPanel());
    QTest::keyClick(bar()->closeButton(), Qt::Key_Escape);
    EXPECT_EQ(fixture.coordinator->barPanel(), nullptr) << "Escape closes from any control";
}

TEST_F(CaptureBarCardTest, TheCardAndANoticeAreNamedWindowsToldToAReaderAsTheyAppear) {
    QList<QString> told;
    KitAccessibleEvents::setListener([&told](QAccessibleEvent& event) {
        if (event.type() == QAccessible::ObjectShow && event.object())
            told.append(static_cast<QWidget*>(event.object())->window()->windowTitle());
    });
    const std::shared_ptr<void> quiet(nullptr, [](void*) { KitAccessibleEvents::setListener({}); });
    fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
    ASSERT_NE(fixture.coordinator->cardPanel(), nullptr);
    EXPECT_EQ(fixture.coordinator->cardPanel()->windowTitle(), QStringLiteral("Screenshot saved"));
    QWidget* announcer = KitAnnouncement::announcer(fixture.coordinator->cardPanel());
    ASSERT_NE(announcer, nullptr) << "the card's arrival is told";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name), QStringLiteral("Screenshot saved"));

    const QString problem = QStringLiteral("The recording could not start: no screen to record.");
    fixture.coordinator->showNotice(problem);
    ASSERT_NE(fixture.coordinator->cardPanel(), nullptr);
    EXPECT_EQ(fixture.coordinator->cardPanel()->windowTitle(), problem);
    announcer = KitAnnouncement::announcer(fixture.coordinator->cardPanel());
    ASSERT_NE(announcer, nullptr) << "a failure shown in a notice is told";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name), problem);
    EXPECT_EQ(told, (QList<QString>{QStringLiteral("Screenshot saved"), problem}));
}

// A copy is told to a reader once: by the Copy tile's new name when the reader is on it (the card has
// the keys), by the card's notification when it is not (a click, the keys left with the captured window)
// or when the tile already read Copied, and never again by the window taking "Copied" as its name.
TEST_F(CaptureBarCardTest, ACopyFromTheCardIsToldOnceWhetherTheReaderIsOnItsTileOrNot) {
    for (const bool onTheTile : {true, false}) {
        QStringList notified;
        KitAccessibleEvents::setListener([&notified](QAccessibleEvent& event) {
            QAccessibleInterface* told = QAccessible::queryAccessibleInterface(event.object());
            if (event.type() == QAccessible::ObjectShow && told && told->role() == QAccessible::Notification)
                notified.append(told->text(QAccessible::Name));
        });
        const std::shared_ptr<void> quiet(nullptr, [](void*) { KitAccessibleEvents::setListener({}); });
        fixture.coordinator->showCard(item(QStringLiteral("Shot 01.png"), CaptureItem::Kind::image));
        ASSERT_NE(card(), nullptr);
        QWidget* panel = fixture.coordinator->cardPanel();
        QAbstractButton* copy = tile(*card(), QStringLiteral("Copy"));
        ASSERT_NE(copy, nullptr);
        // The offscreen platform hands the keys to each window it shows: they go where the row says.
        QApplication::processEvents();
        QWidget captured;
        if (onTheTile) {
            QApplication::setActiveWindow(panel);
            copy->setFocus(Qt::TabFocusReason);
        } else {
            captured.show();
            QApplication::setActiveWindow(&captured);
        }
        QApplication::processEvents();
        ASSERT_EQ(copy->hasFocus(), onTheTile);
        notified.clear();
        copy->click();
        ASSERT_TRUE(testing::waitUntil([&] { return card()->copied(); })) << "the copy never reached the clipboard";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(copy)->text(QAccessible::Name), QStringLiteral("Copied"));
        const int byTile = copy->hasFocus() ? 1 : 0;
        const int byWindow = panel->isActiveWindow() && panel->windowTitle() == QStringLiteral("Copied") ? 1 : 0;
        EXPECT_EQ(byTile + byWindow + notified.count(QStringLiteral("Copied")), 1)
            << (onTheTile ? "on the tile" : "away from it") << ": the tile " << byTile << ", the window " << byWindow
            << ", the notification " << notified.count(QStringLiteral("Copied"));
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Screenshot saved")) << "the window keeps the name it arrived with";
        // A second copy leaves the tile's name as it was: the notification tells it, on the tile too.
        notified.clear();
        copy->click();
        EXPECT_TRUE(testing::waitUntil([&] { return notified == QStringList{QStringLiteral("Copied")}; }, 5000))
            << (onTheTile ? "on the tile" : "away from it") << ": the second copy was told "
            << notified.join(QLatin1Char('|')).toStdString();
        fixture.coordinator->dismissCard();
    }
}

// Under a desktop text size half again as large as the usual 10 points, every title of the bar (each
// mode), of the card (its copy title too) and of the text card is drawn whole, none cut short.
TEST_F(CaptureBarCardTest, TheBarAndTheCardsKeepEveryTitleWholeAtOneAndAHalfTimesTheText) {
    const talvorn::testing::DesktopTextSize large(15);
    const auto cut = [](const QList<QAbstractButton*>& buttons, const QFont& font) {
        QStringList out;
        for (const QAbstractButton* button : buttons)
            if (!button->text().isEmpty() && QFontMetrics(font).horizontalAdvance(button->text()) > button->width())
                out.append(button->text());
        return out.join(QStringLiteral(", ")).toStdString();
    };
    for (const CaptureMode mode : {CaptureMode::screenshot, CaptureMode::video, CaptureMode::text}) {
        fixture.coordinator->showCaptureBar(mode);
        QApplication::processEvents();
        ASSERT_NE(bar(), nullptr);
        EXPECT_EQ(cut(bar()->modeButtons(), KitFont::make(10.5, QFont::DemiBold)), "") << "modes cut in mode " << int(mode);
        EXPECT_EQ(cut(bar()->targetButtons(), KitFont::make(11, QFont::Medium)), "") << "targets cut in mode " << int(mode);
        testing::writeShot(*fixture.coordinator->barPanel(), QStringLiteral("capture-bar-15pt-%1").arg(int(mode)));
        fixture.coordinator->closeBar();
    }

    fixture.coordinator->showCard(item(QStringLiteral("Shot.png"), CaptureItem::Kind::image));
    QApplication::processEvents();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(cut(card()->tiles(), KitFont::make(10, QFont::Medium)), "");
    card()->copy();
    QApplication::processEvents();
    EXPECT_EQ(cut(card()->tiles(), KitFont::make(10, QFont::Medium)), "") << "once it reads Copied";
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-card-15pt"));

    fixture.coordinator->showTextCard(QStringLiteral("HELLO WORLD"));
    QApplication::processEvents();
    auto* textCard = fixture.coordinator->cardPanel()->findChild<CaptureTextCardView*>();
    ASSERT_NE(textCard, nullptr);
    EXPECT_EQ(cut({textCard->copyAgainButton(), textCard->editButton()}, textCard->copyAgainButton()->font()), "");
    for (const KitText* line : textCard->findChildren<KitText*>()) {
        if (line->text() == textCard->characters()) {
            EXPECT_EQ(line->visibleLines(), QStringList{line->text()}) << "the count broke inside a word";
        }
    }
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-text-card-15pt"));
}

TEST_F(CaptureBarCardTest, ANoticeShowsItsWholeText) {
    fixture.coordinator->showNotice(QStringLiteral("The captures folder can't be used: Permission denied. Choose another "
                                                   "folder in the capture options, then try again."));
    ASSERT_NE(fixture.coordinator->cardPanel(), nullptr);
    QApplication::processEvents();
    testing::writeShot(*fixture.coordinator->cardPanel(), QStringLiteral("capture-notice"));
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(CaptureBarCardTest, EachOptionWritesItsPreferenceAndTheShortcutRowsRecordWithLinuxLabels) {
    QList<bool> recording;
    CaptureOptionsView options(*fixture.coordinator, [&recording](bool on) { recording.append(on); });
    options.copyToggle()->click();
    EXPECT_TRUE(fixture.coordinator->preferences().copiesScreenshots);
    options.pointerToggle()->click();
    EXPECT_TRUE(fixture.coordinator->preferences().showsCursor);
    options.coverToggle()->click();
    EXPECT_TRUE(fixture.coordinator->preferences().hidesDesktopIcons);
    options.timerPicker()->setCurrentIndex(options.timerPicker()->findData(10));
    emit options.timerPicker()->activated(options.timerPicker()->currentIndex());
    EXPECT_EQ(fixture.coordinator->preferences().timer, 10);
    options.cardPicker()->setCurrentIndex(options.cardPicker()->findData(0));
    emit options.cardPicker()->activated(options.cardPicker()->currentIndex());
    EXPECT_EQ(fixture.coordinator->preferences().cardSeconds, 0);

    // "Change…" asks through the coordinator's folder chooser.
    const QString elsewhere = testing::temporaryFolder();
    fixture.nextFolder = elsewhere;
    options.chooseButton()->click();
    EXPECT_EQ(fixture.coordinator->preferences().folderPath, elsewhere);

    QStringList titles;
    for (auto it = options.shortcutRows().begin(); it != options.shortcutRows().end(); ++it)
        titles.append(it.value()->actionTitle());
    EXPECT_EQ(titles, (QStringList{"Open the Capture Bar", "Screenshot of an Area", "Screenshot of a Window",
                                   "Screenshot of the Screen", "Record the Screen", "Copy Text from the Screen",
                                   "Scrolling Screenshot"}));
    KeyboardShortcut key;
    key.keyCode = 19;
    key.keyLabel = QStringLiteral("2");
    key.modifiers = ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::shift);
    emit options.shortcutRows().value(CaptureShortcutAction::area)->changeRequested(key);
    EXPECT_EQ(fixture.coordinator->shortcuts().value(CaptureShortcutAction::area), key);
    EXPECT_EQ(options.shortcutRows().value(CaptureShortcutAction::area)->shortcut(), key);
    EXPECT_EQ(key.displayText(), QStringLiteral("Ctrl+Shift+2"));
    emit options.shortcutRows().value(CaptureShortcutAction::bar)->recordingChanged(true);
    emit options.shortcutRows().value(CaptureShortcutAction::bar)->recordingChanged(false);
    EXPECT_EQ(recording, (QList<bool>{true, false}));
    EXPECT_EQ(options.iconsButton()->text(), QStringLiteral("Hide Icons"));
    options.iconsButton()->click();
    EXPECT_TRUE(fixture.coordinator->desktopCover().isUp());
    EXPECT_EQ(options.iconsButton()->text(), QStringLiteral("Show Icons"));
    options.iconsButton()->click();
    EXPECT_FALSE(fixture.coordinator->desktopCover().isUp());
    EXPECT_EQ(options.iconsButton()->text(), QStringLiteral("Hide Icons"));
    EXPECT_FALSE(options.closePinsButton()->isEnabled()) << "nothing is pinned";
    // Hints wrap at this width: the rows' heights follow it, and no row is squeezed.
    options.resize(560, options.heightForWidth(560));
    options.show();
    QApplication::processEvents();
    ASSERT_GE(options.height(), options.sizeHint().height());
    for (V3OptionRow* row : options.findChildren<V3OptionRow*>()) {
        const QWidget* texts = row->titleText()->parentWidget();
        EXPECT_GE(texts->height(), texts->heightForWidth(texts->width())) << row->accessibleName().toStdString();
    }
    testing::writeShot(options, QStringLiteral("capture-options"));
}

} // namespace
} // namespace talvorn
