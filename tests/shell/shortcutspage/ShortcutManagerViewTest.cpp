/*
 * Drives the shortcuts page with real mouse and key events on fake platform services, and checks
 * both what the widgets show and what the application model stores. The fixture builds the model,
 * then a host window with the page in it; a test changes state through the page model or through
 * clicks, lets the event loop settle and reads the row widgets back. Rows are looked up by action,
 * so a test doesn't depend on their order in the list. Taken keys and stored regions are put in
 * place before the build, so that the model starts with them.
 */
#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/shortcuts/ShortcutCaptureView.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowView.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "platform/appearance/Appearance.h"
#include "tests/shell/shortcutspage/ShortcutPageTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn::testing {
namespace {

using A = ShortcutActionID;

// The page in a window of its own, in the window colour with the settings container's padding.
class ShortcutManagerViewTest : public ShortcutPageTest {
protected:
    // Returns void because ASSERT_TRUE can only be used in a function that returns nothing. The
    // model has to come first, since the page is built on a reference to it.
    void build(platform::ColorScheme scheme = platform::ColorScheme::light) {
        model = makeModel();
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(24, 24, 24, 24);
        page = new ShortcutManagerView(*model, sourcesWithRegions(*model));
        // The layout makes the page a child of host, which owns and deletes it from here on.
        layout->addWidget(page);
        host->setAutoFillBackground(true);
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(host.get(), appearance);
        // As tall as the page at this width, as the settings window's scrolling container would lay it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        // The width of 808 is 760 for the page plus the margin of 24 on each side. The height is
        // provisional: fitHost() replaces it.
        host->resize(808, 900);
        host->show();
        host->activateWindow();
        // Keyboard focus exists only in the active window, so the focus check and the typed keys
        // need this to succeed first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        fitHost();
    }

    // The layouts settle in the event loop, as they would in the settings window.
    void fitHost() {
        // A resize can make nested layouts ask for another pass, because their height depends on
        // their width. Each pass first delivers the waiting requests and then takes the height
        // that the layout now reports for 808.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            host->resize(808, host->heightForWidth(808));
        }
    }

    // Gives null for an action the page doesn't list. The position is used directly as an index
    // into rows(), so the widgets must stand in the same order as the page model's rows. Callers
    // use the result unchecked and so must name an action that has a row.
    ShortcutRowView* rowFor(const A& action) const {
        const int position = page->pageModel().rows()->position(action);
        return position < 0 ? nullptr : page->rows().at(std::size_t(position));
    }
    // Asks each row whether it would show if its parent did, so the count reflects the filter and
    // not whether the group around the row is hidden.
    int listedRows() const {
        return int(std::count_if(page->rows().cbegin(), page->rows().cend(), [](const ShortcutRowView* row) {
            return row->isVisibleTo(row->parentWidget());
        }));
    }

    // Declared before host so that it is destroyed after it: members go in reverse order, and the
    // page inside host refers to this model.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    // Owned by host; not to be used once host has been reset.
    ShortcutManagerView* page = nullptr;
};

TEST_F(ShortcutManagerViewTest, ShowsEveryActionGroupedWithItsStateInLightAndDark) {
    for (const platform::ColorScheme scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        SCOPED_TRACE(int(scheme));
        const KeyboardShortcut taken = shortcut(7, "X", chord);
        // Marked before the model exists, so the attempt to register these keys for Top Half below
        // is refused and its row reports a conflict.
        hotKeys->markTaken(combination(taken));
        // Key code 8 with the chord is also the default of Center, which makes the two clash. The
        // label is a small c here and a capital C there, and the conflict is still found.
        storeRegions({region(QStringLiteral("Desk"), shortcut(8, "c", chord))});
        applications->setOthers({platform::RunningApplication{.pid = 7,
                                                              .identifier = "com.knollsoft.Rectangle",
                                                              .name = "Rectangle",
                                                              .executable = {},
                                                              .launchDate = {},
                                                              .terminated = false}});
        build(scheme);
        page->pageModel().apply(taken, A::window(WindowArrangement::topHalf));
        settle();

        // A build without regions has 95 actions, 5 of them with keys, as the search test shows.
        // The region Desk adds one action with keys, which makes 96, and Top Half gets X: 5 + 1 +
        // 1 = 7.
        EXPECT_EQ(page->summaryText()->text(),
                  "7 of 96 actions have a shortcut. Click one to record new keys; Esc "
                  "cancels, Delete clears.");
        EXPECT_EQ(page->searchField()->lineEdit()->placeholderText(),
                  "Find an action or keys, such as super left");
        EXPECT_EQ(page->filterControl()->titles(), (QStringList{"All", "Assigned", "Conflicts"}));
        ASSERT_EQ(page->groups().size(), 4u);
        EXPECT_EQ(page->groups().front()->titleText()->text(), "Window Management");
        EXPECT_EQ(page->groups().at(1)->titleText()->text(), "Screenshots");
        EXPECT_EQ(page->groups().at(2)->titleText()->text(), "Text Actions");
        EXPECT_EQ(page->groups().back()->titleText()->text(), "Launcher");
        EXPECT_EQ(page->rows().size(), 96u);
        EXPECT_EQ(listedRows(), 96);
        EXPECT_TRUE(page->emptyState()->isHidden());

        const ShortcutRowView* leftHalf = rowFor(A::window(WindowArrangement::leftHalf));
        EXPECT_EQ(leftHalf->titleText()->text(), arrangementTitle(WindowArrangement::leftHalf));
        EXPECT_EQ(leftHalf->recorder()->recordButton()->text(), "Ctrl+Alt+Super+←");
        EXPECT_TRUE(leftHalf->divider()->isHidden());
        EXPECT_TRUE(leftHalf->noteText()->isHidden());
        // The reset button is offered only where the keys differ from the default. Left Half still
        // has its default keys; Top Half has none by default and now holds X, so its button
        // appears further down.
        EXPECT_FALSE(leftHalf->resetButton()->isVisibleTo(leftHalf));
        EXPECT_FALSE(rowFor(A::window(WindowArrangement::rightHalf))->divider()->isHidden());

        const ShortcutRowView* topHalf = rowFor(A::window(WindowArrangement::topHalf));
        EXPECT_EQ(
            topHalf->messageText()->text(),
            "The desktop or another app already uses these keys. Pick others, or free them there and click "
            "Check Again.");
        EXPECT_FALSE(topHalf->recorder()->conflictMark()->isHidden());
        EXPECT_TRUE(topHalf->resetButton()->isVisibleTo(topHalf));
        EXPECT_EQ(topHalf->resetButton()->toolTip(), "Back to no shortcut");
        EXPECT_EQ(topHalf->resetButton()->accessibleName(),
                  "Restore Default for " + arrangementTitle(WindowArrangement::topHalf));
        EXPECT_EQ(rowFor(A::window(WindowArrangement::center))->messageText()->text(),
                  "Same keys as Region: Desk (Window Management).");

        EXPECT_FALSE(page->utilitiesNote()->isHidden());
        EXPECT_EQ(
            page->utilitiesText()->text(),
            "Rectangle is also running. If a shortcut won't work, that app may be using the same keys.");
        EXPECT_TRUE(page->checkAgainButton()->isEnabled());
        EXPECT_EQ(page->checkAgainButton()->text(), "Check Again");
        EXPECT_EQ(page->checkAgainButton()->toolTip(),
                  "Try the shortcuts again after changing another app or a permission");
        EXPECT_EQ(page->restoreDefaultsButton()->text(), "Restore Window Defaults…");
        EXPECT_TRUE(page->restoreDefaultsButton()->isEnabled());
        EXPECT_EQ(page->errorBanner(), nullptr);

        writeShot(*host,
                  scheme == platform::ColorScheme::light ? "shortcuts-page-light" : "shortcuts-page-dark");
        // The host goes first because its page refers to the model. Without these two lines the
        // next build() would replace the model while the old page was still alive.
        host.reset();
        model.reset();
    }
}

TEST_F(ShortcutManagerViewTest, SearchingFiltersTheRowsAndTheEmptyStateOffersShowAll) {
    build();
    // Index 1 is Assigned, in the order All, Assigned, Conflicts. With no regions stored, only the
    // 5 actions with default keys remain.
    page->filterControl()->setCurrentIndex(1);
    EXPECT_EQ(page->pageModel().filter(), ShortcutFilter::assigned);
    EXPECT_EQ(listedRows(), 5);

    // Typed in two parts to check that the clear button appears after the first letter. Together
    // they make "cmd left", which finds Left Half although its keys are shown as Ctrl+Alt+Super+←.
    QTest::keyClicks(page->searchField()->lineEdit(), "c");
    EXPECT_FALSE(page->searchField()->clearButton()->isHidden());
    QTest::keyClicks(page->searchField()->lineEdit(), "md left");
    EXPECT_EQ(listedRows(), 1);
    EXPECT_FALSE(rowFor(A::window(WindowArrangement::leftHalf))->isHidden());

    QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_TRUE(page->searchField()->clearButton()->isHidden());
    EXPECT_EQ(page->filterControl()->currentIndex(), 1) << "the segments keep their selection";
    EXPECT_EQ(listedRows(), 5);

    // With no row left the group around the rows has to go too, or its title would stand alone
    // above the empty state.
    QTest::keyClicks(page->searchField()->lineEdit(), "nothing like this");
    EXPECT_EQ(listedRows(), 0);
    ASSERT_FALSE(page->emptyState()->isHidden());
    EXPECT_TRUE(page->groups().front()->isHidden());
    EXPECT_EQ(page->emptyState()->textView()->text(), "No shortcut matches. Try another word or show all.");
    auto* showAll = dynamic_cast<V2Button*>(page->emptyState()->action());
    ASSERT_NE(showAll, nullptr);
    EXPECT_EQ(showAll->text(), "Show All");
    QTest::mouseClick(showAll, Qt::LeftButton);
    // Unlike the clear button, Show All drops the search text and the filter together. The 95 rows
    // are the 96 of the first test without its region.
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_EQ(page->filterControl()->currentIndex(), 0);
    EXPECT_EQ(listedRows(), 95);
    EXPECT_TRUE(page->emptyState()->isHidden());
}

TEST_F(ShortcutManagerViewTest, FindMovesTheKeyboardIntoTheSearchField) {
    build();
    // Focus starts on a record button, so the check below can only pass if Ctrl+F moved it. The
    // key is sent to the host and not to the field, since the page has to catch it from anywhere
    // in the window.
    rowFor(A::window(WindowArrangement::center))->recorder()->recordButton()->setFocus();
    QTest::keyClick(host.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(page->searchField()->lineEdit()->hasFocus());
}

TEST_F(ShortcutManagerViewTest, RecordingInARowPausesTheButtonsAndStoresTheKeys) {
    build();
    // Top Half needs keys that differ from its default, or it would have no reset button to watch
    // being paused.
    page->pageModel().apply(shortcut(1, "S", chord), A::window(WindowArrangement::topHalf));
    settle();
    ShortcutRowView* center = rowFor(A::window(WindowArrangement::center));
    ShortcutRowView* topHalf = rowFor(A::window(WindowArrangement::topHalf));
    EXPECT_TRUE(topHalf->resetButton()->isEnabled());

    // One recording anywhere disables the actions that would change or register shortcuts
    // meanwhile, the reset buttons of other rows included.
    QTest::mouseClick(center->recorder()->recordButton(), Qt::LeftButton);
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 1);
    EXPECT_FALSE(page->checkAgainButton()->isEnabled());
    EXPECT_FALSE(page->restoreDefaultsButton()->isEnabled());
    EXPECT_FALSE(topHalf->resetButton()->isEnabled());
    EXPECT_EQ(topHalf->noteText()->text(), "Paused while you record keys");
    // Compares widget pointers: building the rows again at this point would delete the recorder in
    // the middle of its recording.
    EXPECT_EQ(rowFor(A::window(WindowArrangement::center)), center) << "the row, and its recorder, stay";

    // The press goes to the capture view, which takes the keys while recording. Qt's Meta and Alt
    // are stored as command and option, and X as key code 7; the button then reads Alt+Super+X.
    QTest::keyClick(center->recorder()->captureView(), Qt::Key_X, Qt::MetaModifier | Qt::AltModifier);
    settle();
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
    EXPECT_EQ(model->windowShortcut(WindowArrangement::center), shortcut(7, "X", command | option));
    EXPECT_EQ(center->recorder()->recordButton()->text(), "Alt+Super+X");
    EXPECT_TRUE(center->resetButton()->isVisibleTo(center));
    EXPECT_EQ(center->resetButton()->toolTip(), "Back to Ctrl+Alt+Super+C");
    EXPECT_TRUE(page->checkAgainButton()->isEnabled());

    QTest::mouseClick(center->resetButton(), Qt::LeftButton);
    EXPECT_EQ(model->windowShortcut(WindowArrangement::center), shortcut(8, "C", chord));
    EXPECT_FALSE(center->resetButton()->isVisibleTo(center));

    // Closing the page while recording lets the shortcuts go live again.
    QTest::mouseClick(center->recorder()->recordButton(), Qt::LeftButton);
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 1);
    // Deletes the page, the row and its recorder in mid-recording. The model outlives them, so its
    // count of recorders can still be read afterwards.
    host.reset();
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
}

// Names the class of every widget shown as a window of its own.
class WindowShowSpy final : public QObject {
public:
    // Class names in the order of the Show events; a window shown twice is listed twice.
    QStringList shown;

protected:
    // Installed on the application object, it sees events before their receivers do. It only
    // watches: returning false lets each event go on to its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // A widget without a parent counts as a window, so a row shown before it is placed in
            // the page would be caught here.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                shown.append(QString::fromLatin1(widget->metaObject()->className()));
        }
        return false;
    }
};

TEST_F(ShortcutManagerViewTest, RowsBuiltAndBuiltAgainNeverShowAsWindowsOfTheirOwn) {
    WindowShowSpy spy;
    // Installed before build() so that the first making of the rows is watched as well as the
    // second.
    QCoreApplication::instance()->installEventFilter(&spy);
    build();
    const std::size_t rowsBefore = page->rows().size();
    // A new region adds a row: the rows are built again while the page is on screen.
    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.regions.append(region(QStringLiteral("Desk")));
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    settle();
    // Removed before the checks, so the list holds just what the build and the rebuild showed.
    QCoreApplication::instance()->removeEventFilter(&spy);

    EXPECT_EQ(page->rows().size(), rowsBefore + 1);
    // Comparing the joined text checks number and class at once: the plain QWidget is the host,
    // and a stray row would add a comma and its own class name.
    EXPECT_EQ(spy.shown.join(QStringLiteral(", ")).toStdString(), "QWidget") << "only the host window";
}

TEST_F(ShortcutManagerViewTest, ARowDeletedWhileRecordingReportsTheEndAsAWholeRow) {
    build();
    const ShortcutPageRow row = rowFor(A::window(WindowArrangement::center))->row();
    // A separate row made from a copy of Center's data, so that the test can delete it without
    // pulling a widget out from under the page.
    auto* view = new ShortcutRowView(row, host.get());
    host->layout()->addWidget(view);
    view->show();
    // The extra row makes the content taller, and the click below needs the row laid out at its
    // final place.
    fitHost();
    QTest::mouseClick(view->recorder()->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(view->recorder()->isRecording());

    struct Report {
        ShortcutActionID action;
        bool recording;
        // Tells whether the sender was still a ShortcutRowView when it reported. Once its own
        // destructor has finished and only the base destructors run, qobject_cast gives null and
        // this turns false.
        bool fromWholeRow;
    };
    QList<Report> reports;
    QObject* asObject = view;
    // Connected after the recording has started, so only its end can be reported. The host serves
    // as context because it outlives the row.
    QObject::connect(
        view, &ShortcutRowView::recordingChanged, host.get(),
        [&reports, asObject](const ShortcutActionID& action, bool recording) {
            reports.append({action, recording, qobject_cast<ShortcutRowView*>(asObject) != nullptr});
        });
    delete view;

    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].action, A::window(WindowArrangement::center));
    EXPECT_FALSE(reports[0].recording);
    EXPECT_TRUE(reports[0].fromWholeRow) << "the report came after the row's members were gone";
}

TEST_F(ShortcutManagerViewTest, TheErrorBannerShowsTheMessageUntilOK) {
    storeRegions({});
    build();
    // A freshly made id matches no stored region, so clearing its keys fails and leaves an error
    // message in the page model.
    page->pageModel().apply(std::nullopt, A::region(QUuid::createUuid()));
    settle();
    DSStatusStrip* banner = page->errorBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->tone(), DSStatusStrip::Tone::warning);
    EXPECT_EQ(banner->text(), "This custom region no longer exists. Choose another action.");
    auto* ok = dynamic_cast<V2Button*>(banner->action());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    // One click has to clear both the banner and the message behind it, and at once: the checks
    // don't run the event loop first.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(page->errorBanner(), nullptr);
    EXPECT_EQ(page->pageModel().errorMessage(), std::nullopt);
}

TEST_F(ShortcutManagerViewTest, RestoringTheWindowDefaultsAsksFirst) {
    build();
    // Disabled while the window shortcuts equal the defaults, as there is nothing to restore.
    // Giving Top Half a key enables it.
    EXPECT_FALSE(page->restoreDefaultsButton()->isEnabled());
    page->pageModel().apply(shortcut(1, "S", chord), A::window(WindowArrangement::topHalf));
    settle();
    ASSERT_TRUE(page->restoreDefaultsButton()->isEnabled());

    QTest::mouseClick(page->restoreDefaultsButton(), Qt::LeftButton);
    // The click returns while the dialog is still open, so the test can read its text and press
    // its buttons.
    QMessageBox* dialog = page->restoreConfirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Restore all default Window Management shortcuts?");
    EXPECT_EQ(dialog->informativeText(),
              "This replaces the standard window action shortcuts. Custom regions, Keep "
              "Awake, and Switcher shortcuts stay as they are.");
    dialog->button(QMessageBox::Cancel)->click();
    // Cancel has to end the pending question as well as keep the keys, so that a second click can
    // ask again.
    EXPECT_FALSE(page->pageModel().confirmRestore());
    EXPECT_EQ(model->windowShortcut(WindowArrangement::topHalf), shortcut(1, "S", chord));

    QTest::mouseClick(page->restoreDefaultsButton(), Qt::LeftButton);
    // Asked for again, since the pointer from the cancelled question need not be valid any more.
    dialog = page->restoreConfirmation();
    ASSERT_NE(dialog, nullptr);
    QAbstractButton* restore = nullptr;
    // Found by its label; if no button carries it, restore stays null and the assertion below
    // stops the test.
    for (QAbstractButton* button : dialog->buttons()) {
        if (button->text() == "Restore Window Defaults")
            restore = button;
    }
    ASSERT_NE(restore, nullptr);
    restore->click();
    settle();
    // Compares the whole map, so it proves both that Top Half lost its S and that the other window
    // shortcuts match their defaults.
    EXPECT_EQ(model->windowShortcuts(), defaultWindowShortcuts());
    EXPECT_FALSE(page->restoreDefaultsButton()->isEnabled());
}

} // namespace
} // namespace talvorn::testing
